// The driver's file access over GDAL's virtual files, piece by piece: the module's stream through a
// VSIVirtualHandle (64-bit positions, the guard over the row buffer) and the staging of a virtual image's side
// files (which names are found, how much is copied, what is left behind).
#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "vsi/side_file_staging.h"
#include "vsi/vsi_stream.h"

namespace kaspotrd::gdal {
namespace {

using testing::TempDir;

// ASSERT needs a function returning void, and a failure leaves only this helper: the calling test
// goes on. Closing is checked too, since buffered bytes may be written only then.
void writeVsiFile(const std::string& path, const std::string& contents) {
    VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(VSIFWriteL(contents.data(), 1, contents.size(), file), contents.size());
    ASSERT_EQ(VSIFCloseL(file), 0);
}

// The marker keeps a missing file apart from an empty one, so a comparison with the expected text
// fails visibly.
std::string readLocalFile(const std::string& path) {
    std::string text;
    VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
    if (file == nullptr) {
        return "<absent>";
    }
    char buffer[4096];
    for (std::size_t got; (got = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    VSIFCloseL(file);
    return text;
}

// The names in folder, sorted, without "." and "..".
std::vector<std::string> listing(const std::string& folder) {
    // CPLStringList takes over the list VSIReadDir allocates and frees it. A null list counts as
    // empty, so a missing folder and an empty one look alike here.
    CPLStringList names(VSIReadDir(folder.c_str()));
    std::vector<std::string> sorted;
    for (int index = 0; index < names.size(); ++index) {
        if (std::string(names[index]) != "." && std::string(names[index]) != "..") {
            sorted.emplace_back(names[index]);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// CPL_TMPDIR names a fresh local folder for the staging while the test runs.
class StagingParent {
public:
    StagingParent() : parent_(dir_.path("staging")) {
        VSIMkdir(parent_.c_str(), 0700);
        // The option holds for the whole process, so two of these must not be alive at once.
        CPLSetConfigOption("CPL_TMPDIR", parent_.c_str());
    }
    // The body runs before the members are destroyed, so the option is gone before the folder it
    // names. It is cleared, not put back to an earlier value.
    ~StagingParent() { CPLSetConfigOption("CPL_TMPDIR", nullptr); }
    StagingParent(const StagingParent&) = delete;
    StagingParent& operator=(const StagingParent&) = delete;

    const std::string& path() const { return parent_; }

private:
    // Must stay declared before parent_, whose initial value is taken from it.
    TempDir dir_;
    std::string parent_;
};

TEST(VsiStream, ReadsAndSeeksAtPositionsPastFourGibibytes) {
    TempDir dir;
    const std::string path = dir.path("huge.bil");
    const std::uint64_t far = (std::uint64_t{9} << 29) + 3;  // 4.5 GiB and 3 bytes: a sparse file
    VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Writing after a seek past the end leaves a gap that reads as zero bytes; the checks at
    // offset 0 below rely on that.
    ASSERT_EQ(VSIFSeekL(file, far, SEEK_SET), 0);
    ASSERT_EQ(VSIFWriteL("ABCDEFGH", 1, 8, file), 8u);
    ASSERT_EQ(VSIFCloseL(file), 0);

    host::Failure failure;
    std::unique_ptr<VsiStream> stream = VsiStream::open(path, "/staged/huge.bil", failure);
    ASSERT_NE(stream, nullptr) << failure.message;
    EXPECT_EQ(stream->size(), far + 8);
    // far + 8 is 4831838219, which leaves 536870923 once cut to 32 bits. Only size() tells the
    // true length.
    EXPECT_EQ(stream->length(), static_cast<std::uint32_t>(far + 8)) << "the low 32 bits";
    EXPECT_STREQ(stream->pathName(), "/staged/huge.bil") << "the module looks for side files there";
    EXPECT_EQ(stream->open(0), 1);
    char got[8] = {};
    // placeAt takes the full position; seek has only a signed 32-bit offset and could not reach
    // this far from the start.
    stream->placeAt(far + 2);
    EXPECT_EQ(stream->read(got, 4), 4u);
    EXPECT_EQ(std::string(got, 4), "CDEF");
    // The read of four bytes ended at far + 6, so six back is far, where the letters begin.
    EXPECT_EQ(stream->seek(-6, kaSeekFromCurrent), 0);
    EXPECT_EQ(stream->read(got, 8), 8u);
    EXPECT_EQ(std::string(got, 8), "ABCDEFGH");
    EXPECT_EQ(stream->read(got, 8), 0u) << "at the end";
    stream->placeAt(far + 6);
    EXPECT_EQ(stream->read(got, 8), 2u) << "what is left before the end";
    // Back to the true start: the zeros of the gap, not the letters, show that the position lost
    // its high part as well.
    EXPECT_EQ(stream->seek(0, kaSeekFromStart), 0);
    EXPECT_EQ(stream->read(got, 2), 2u);
    EXPECT_EQ(std::string(got, 2), std::string(2, '\0'));
    // Two bytes were read from the start, so three back would be position -1.
    EXPECT_EQ(stream->seek(-3, kaSeekFromCurrent), -1) << "before the start";
}

TEST(VsiStream, RefusesAReadThatWouldRunPastTheGuardedBuffer) {
    const std::string path = "/vsimem/vsi_stream_guard.bil";
    writeVsiFile(path, std::string(64, 'x'));
    host::Failure failure;
    std::unique_ptr<VsiStream> stream = VsiStream::open(path, "/staged/guard.bil", failure);
    ASSERT_NE(stream, nullptr) << failure.message;
    std::vector<std::uint8_t> row(24, 0);
    // The guard covers 16 of the 24 bytes, so an overrun would land in the last eight, where the
    // test can see it without leaving the vector.
    stream->guardBuffer(row.data(), 16);
    // One byte too many refuses the read as a whole; it is not shortened to 16. The count keeps
    // the size that was asked for.
    EXPECT_EQ(stream->read(row.data(), 17), 0u);
    EXPECT_EQ(stream->refusedCount(), 17u);
    EXPECT_EQ(row[16], 0) << "nothing written past the guard";
    EXPECT_EQ(stream->read(row.data() + 8, 9), 0u) << "from inside the buffer past its end";
    // Bytes 8 to 15 end exactly at the guard's end, which is allowed.
    EXPECT_EQ(stream->read(row.data() + 8, 8), 8u);
    // This read starts at the first byte after the guard, so the guard has no say in it.
    EXPECT_EQ(stream->read(row.data() + 16, 8), 8u) << "outside the guarded bytes";
    stream->guardBuffer(row.data(), 24);
    // Setting a guard anew clears the count left by the refusals above.
    EXPECT_EQ(stream->refusedCount(), 0u);
    // Files under /vsimem/ live as long as the process, so without this a later test could find
    // this one.
    VSIUnlink(path.c_str());
}

TEST(VsiStream, NoStreamOverWhatIsNoRegularFile) {
    TempDir dir;
    dir.write("folder/inside.bil", "x");
    // A missing local file, a local folder and a missing virtual file must all fail alike, with
    // the path in the message.
    for (const std::string& path : {dir.path("missing.bil"), dir.path("folder"), std::string("/vsimem/absent.bil")}) {
        host::Failure failure;
        EXPECT_EQ(VsiStream::open(path, "/staged/x.bil", failure), nullptr) << path;
        EXPECT_EQ(failure.status, host::Status::imageUnreadable) << path;
        EXPECT_NE(failure.message.find(path), std::string::npos) << failure.message;
    }
}

// One folder's contents and the copies expected from it. staged must be in byte order by name,
// because its names are compared with what listing returns, which is sorted.
struct StagingCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;   // in the image's folder, with their text
    bool listed;                                              // GDAL has a listing of the folder
    std::vector<std::pair<std::string, std::string>> staged;  // the copies, with their text
};

TEST(StagedSideFiles, CopiesTheSideFilesTheModuleWouldOpenUnderItsOwnNames) {
    const std::vector<StagingCase> cases = {
        {"joined names, nothing else",
         {{"scene.hdr", "H"}, {"scene.clr", "C"}, {"scene.prj", "P"}, {"scene.blw", "W"}, {"other.hdr", "O"}},
         true,
         {{"scene.clr", "C"}, {"scene.hdr", "H"}}},
        {"both colour files",
         {{"scene.hdr", "H"}, {"scene.clr", "C"}, {"scene.pal", "L"}},
         true,
         {{"scene.clr", "C"}, {"scene.hdr", "H"}, {"scene.pal", "L"}}},
        {"letter case from the listing",
         {{"SCENE.HDR", "H"}, {"Scene.Pal", "L"}},
         true,
         {{"scene.hdr", "H"}, {"scene.pal", "L"}}},
        {"the first in byte order", {{"Scene.hdr", "second"}, {"SCENE.HDR", "first"}}, true, {{"scene.hdr", "first"}}},
        {"the joined name before another letter case",
         {{"SCENE.HDR", "other"}, {"scene.hdr", "joined"}},
         true,
         {{"scene.hdr", "joined"}}},
        {"without a listing, the joined name", {{"scene.hdr", "H"}}, false, {{"scene.hdr", "H"}}},
        {"without a listing, the extension in capitals",
         {{"scene.HDR", "H"}, {"scene.PAL", "L"}},
         false,
         {{"scene.hdr", "H"}, {"scene.pal", "L"}}},
        {"without a listing, no other letter case", {{"SCENE.HDR", "H"}}, false, {}},
        {"a folder named as the colour file",
         {{"scene.hdr", "H"}, {"scene.clr/inside", "x"}, {"scene.pal", "L"}},
         true,
         {{"scene.hdr", "H"}, {"scene.pal", "L"}}},
    };
    // Shared by all cases, so each must leave it empty or the next one's check fails.
    StagingParent parent;
    int folderNumber = 0;
    for (const StagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "/vsimem/staging_case_" + std::to_string(folderNumber++);
        for (const auto& [name, text] : c.files) {
            writeVsiFile(folder + "/" + name, text);
        }
        // Written so that the image appears in the listing and a wrongly made copy of it would
        // show.
        writeVsiFile(folder + "/scene.bil", "image bytes");
        // Read only after all the files are written. It must outlive the call to stage, which is
        // lent its pointer.
        CPLStringList siblings(VSIReadDir(folder.c_str()));
        StagingFailure failure;
        std::unique_ptr<StagedSideFiles> staged =
            StagedSideFiles::stage(folder + "/scene.bil", c.listed ? siblings.List() : nullptr, failure);
        ASSERT_NE(staged, nullptr) << failure.message;
        const std::string stagingFolder = CPLGetPath(staged->modulePath().c_str());
        // The path given to the module carries the image's name inside the staging folder, though
        // no image is copied there.
        EXPECT_EQ(CPLGetFilename(staged->modulePath().c_str()), std::string("scene.bil"));
        EXPECT_EQ(CPLGetPath(stagingFolder.c_str()), parent.path());
        VSIStatBufL status{};
        ASSERT_EQ(VSIStatL(stagingFolder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << "private to the user";
        std::vector<std::string> names;
        for (const auto& [name, text] : c.staged) {
            names.push_back(name);
            EXPECT_EQ(readLocalFile(stagingFolder + "/" + name), text) << name;
        }
        // The whole listing is compared, so a file too many fails as well as one missing.
        EXPECT_EQ(listing(stagingFolder), names) << "never the image, the .prj or a world file";
        // Destroying the object is what removes its folder, so this has to come before the parent
        // is listed.
        staged.reset();
        EXPECT_EQ(listing(parent.path()), std::vector<std::string>()) << "the folder goes with the staging";
        VSIRmdirRecursive(folder.c_str());
    }
}

TEST(StagedSideFiles, GdalsListingIsBelievedWhereItIsGiven) {
    StagingParent parent;
    writeVsiFile("/vsimem/unlisted/scene.bil", "image bytes");
    // Taken before the header is written, so the listing is out of date on purpose: the file
    // exists but is not named in it.
    CPLStringList siblings(VSIReadDir("/vsimem/unlisted"));
    writeVsiFile("/vsimem/unlisted/scene.hdr", "NCOLS 1\nNROWS 1\n");
    StagingFailure failure;
    std::unique_ptr<StagedSideFiles> staged =
        StagedSideFiles::stage("/vsimem/unlisted/scene.bil", siblings.List(), failure);
    ASSERT_NE(staged, nullptr) << failure.message;
    EXPECT_EQ(staged->stagedCopy(".hdr"), "") << "GDAL's listing has no header: none is looked for";
    VSIRmdirRecursive("/vsimem/unlisted");
}

TEST(StagedSideFiles, ALongerFileIsCopiedOneBytePastTheModulesLimit) {
    StagingParent parent;
    // 4096 bytes over the cap, so both files have to be cut, the header with its two valid lines
    // in front as well.
    const std::string longText(static_cast<std::size_t>(maxStagedSideFileBytes) + 4096, '!');
    writeVsiFile("/vsimem/long/scene.hdr", "NCOLS 1\nNROWS 1\n" + longText);
    writeVsiFile("/vsimem/long/scene.clr", longText);
    StagingFailure failure;
    // No image was written in this folder: staging needs only its path, from which the side files'
    // names are made.
    std::unique_ptr<StagedSideFiles> staged = StagedSideFiles::stage("/vsimem/long/scene.bil", nullptr, failure);
    ASSERT_NE(staged, nullptr) << failure.message;
    for (const char* extension : {".hdr", ".clr"}) {
        std::string copy = readLocalFile(staged->stagedCopy(extension));
        EXPECT_EQ(copy.size(), maxStagedSideFileBytes) << extension;
        // Pins the cap itself at 1048577 bytes, so that a changed constant does not pass unnoticed
        // through the comparison above.
        EXPECT_EQ(copy.size(), (std::size_t{1} << 20) + 1) << extension;
    }
    EXPECT_EQ(staged->stagedCopy(".pal"), "") << "none was staged";
    VSIRmdirRecursive("/vsimem/long");
}

TEST(StagedSideFiles, AFailureLeavesNothingBehind) {
    StagingParent parent;
    writeVsiFile("/vsimem/failing/scene.hdr", "NCOLS 1\nNROWS 1\n");
    // An ordinary file in the place of a folder, for the ENOTDIR case below.
    writeVsiFile(parent.path() + "/plain", "a file, no folder");
    // No folder to stage in: this machine's fault, said with the folder and the system's reason.
    const std::vector<std::pair<std::string, int>> unusableParents = {{parent.path() + "/missing", ENOENT},
                                                                      {parent.path() + "/plain", ENOTDIR}};
    for (const auto& [unusable, reason] : unusableParents) {
        SCOPED_TRACE(unusable);
        CPLSetConfigOption("CPL_TMPDIR", unusable.c_str());
        StagingFailure failure;
        EXPECT_EQ(StagedSideFiles::stage("/vsimem/failing/scene.bil", nullptr, failure), nullptr);
        EXPECT_TRUE(failure.local);
        EXPECT_NE(failure.message.find("under " + unusable + " "), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find(std::strerror(reason)), std::string::npos) << failure.message;
        // Back to the usable folder, so that the damaged archive below fails for its own reason
        // and not for want of a place to stage.
        CPLSetConfigOption("CPL_TMPDIR", parent.path().c_str());
    }
    // Removed so that the final listing shows only what the staging itself left behind.
    VSIUnlink((parent.path() + "/plain").c_str());
    {
        // A colour file whose stored bytes are damaged: its size is known, its bytes cannot all be read, and
        // the header copied before it goes too.
        const std::string archive = "/vsimem/failing/damaged.zip";
        // Writing under /vsizip/ creates the archive as a file in memory. scene.clr goes in first
        // so that its data lies at the front, where the damage is done.
        VSILFILE* zip = VSIFOpenL(("/vsizip/" + archive + "/scene.clr").c_str(), "wb");
        ASSERT_NE(zip, nullptr);
        const std::string table(256 * 1024, '7');
        ASSERT_EQ(VSIFWriteL(table.data(), 1, table.size(), zip), table.size());
        ASSERT_EQ(VSIFCloseL(zip), 0);
        // Added once the first member is closed. It lies behind scene.clr and stays whole, so the
        // header can be staged before the colour file fails.
        writeVsiFile("/vsizip/" + archive + "/scene.hdr", "NCOLS 1\nNROWS 1\n");
        vsi_l_offset length = 0;
        // FALSE leaves the buffer with the file: the pointer leads to the archive's own bytes, so
        // changes take effect at once and nothing is to be freed here.
        GByte* bytes = VSIGetMemFileBuffer(archive.c_str(), &length, FALSE);
        ASSERT_GT(length, 200u);
        // A zip member starts with a 30-byte header and its name, nine characters here, so the
        // bytes from 60 on lie beyond scene.clr's name. The length check above makes sure they
        // exist.
        for (vsi_l_offset at = 60; at < 120; ++at) {
            bytes[at] ^= 0x5A;
        }
        StagingFailure failure;
        // The read error is expected, so GDAL's message is kept out of the test's output. Each
        // push needs its pop, or later tests would go quiet too.
        CPLPushErrorHandler(CPLQuietErrorHandler);
        std::unique_ptr<StagedSideFiles> staged =
            StagedSideFiles::stage("/vsizip/" + archive + "/scene.bil", nullptr, failure);
        CPLPopErrorHandler();
        EXPECT_EQ(staged, nullptr);
        EXPECT_NE(failure.message.find("scene.clr whole"), std::string::npos) << failure.message;
        EXPECT_FALSE(failure.local) << "the archive's fault, not this machine's";
    }
    // Covers all three failures at once: neither the unusable parents nor the half-finished
    // staging may leave a folder.
    EXPECT_EQ(listing(parent.path()), std::vector<std::string>());
    VSIRmdirRecursive("/vsimem/failing");
}

TEST(FindVirtualSideFile, NamesTheFileInTheImagesFolder) {
    writeVsiFile("/vsimem/find/SCENE.PRJ", "P");
    CPLStringList siblings(VSIReadDir("/vsimem/find"));
    // With a listing, any letter case is found, and the answer carries the name as the folder
    // spells it.
    EXPECT_EQ(findVirtualSideFile("/vsimem/find/scene.bil", ".prj", siblings.List()), "/vsimem/find/SCENE.PRJ");
    EXPECT_EQ(findVirtualSideFile("/vsimem/find/scene.bil", ".prj", nullptr), "") << "no listing: joined or .PRJ";
    // Only the extension is in capitals now, which is the one other spelling tried without a
    // listing; SCENE.PRJ was not found that way.
    writeVsiFile("/vsimem/find/scene.PRJ", "P");
    EXPECT_EQ(findVirtualSideFile("/vsimem/find/scene.bil", ".prj", nullptr), "/vsimem/find/scene.PRJ");
    VSIRmdirRecursive("/vsimem/find");
}

}  // namespace
}  // namespace kaspotrd::gdal
