// Side files as a POSIX system finds them: names that differ only in letter case, as Windows matches them, and
// the system's own path limit.
#include "platform/side_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/geospot_analyzer.h"
#include "kaspotrd_rules/side_paths.h"
#include "reader/color_table.h"
#include "reader/geospot_reader.h"
#include "support/fault_injection.h"
#include "support/geospot_fixture.h"
#include "support/recording_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

using testing::FaultScope;
using testing::OsCall;
using testing::TempDir;

enum class Kind { file, directory, fifo };
struct Entry {
    const char* name;
    Kind kind = Kind::file;
};

void make(const TempDir& dir, const Entry& entry) {
    switch (entry.kind) {
        case Kind::file:
            dir.write(entry.name, "NCOLS 4\nNROWS 2\n");
            return;
        case Kind::directory:
            std::filesystem::create_directories(dir.path(entry.name));
            return;
        case Kind::fifo:
            ASSERT_TRUE(dir.makeSpecialFile(entry.name)) << entry.name;
            return;
    }
}

TEST(SideFile, FoundByItsNameLetterCaseAside) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;  // beside the image, which need not exist for the lookup
        const char* image;
        const char* extension;
        const char* want;  // the name the lookup answers, in the image's folder
    };
    const Case cases[] = {
        {"the joined name wins", {{"scene.hdr"}, {"SCENE.HDR"}, {"Scene.hdr"}}, "scene.bil", ".hdr", "scene.hdr"},
        {"an upper-case header for an upper-case image", {{"SCENE.HDR"}}, "SCENE.BIL", ".hdr", "SCENE.HDR"},
        {"a lower-case header for an upper-case image", {{"scene.hdr"}}, "SCENE.BIL", ".hdr", "scene.hdr"},
        {"mixed case", {{"Scene.Hdr"}}, "SCENE.BIL", ".hdr", "Scene.Hdr"},
        {"the colour tables", {{"SCENE.CLR"}, {"SCENE.HDR"}}, "SCENE.BIL", ".clr", "SCENE.CLR"},
        {"the second colour table", {{"SCENE.PAL"}}, "SCENE.BIL", ".pal", "SCENE.PAL"},
        {"several variants: the first in byte order",
         {{"scene.HDR"}, {"Scene.hdr"}, {"SCENE.Hdr"}, {"sCENE.HDR"}},
         "SCENE.BIL",
         ".hdr",
         "SCENE.Hdr"},
        {"none present: the joined name", {{"SCENE.CLR"}, {"OTHER.HDR"}}, "SCENE.BIL", ".hdr", "SCENE.hdr"},
        {"only the whole name matches",
         {{"SCENE.HDR.bak"}, {"SCENE_HDR"}, {"XSCENE.HDR"}},
         "SCENE.BIL",
         ".hdr",
         "SCENE.hdr"},
        {"letters beyond ASCII are not folded", {{"sc\xc3\xa8ne.hdr"}}, "SC\xc3\x88NE.BIL", ".hdr", "SC\xc3\x88NE.hdr"},
        {"a directory of the name is chosen by its name",
         {{"SCENE.HDR", Kind::directory}},
         "SCENE.BIL",
         ".hdr",
         "SCENE.HDR"},
        {"a FIFO of the name is chosen by its name", {{"SCENE.HDR", Kind::fifo}}, "SCENE.BIL", ".hdr", "SCENE.HDR"},
    };
    FaultScope faults;
    for (const Case& c : cases) {
        TempDir dir;
        for (const Entry& entry : c.entries) {
            make(dir, entry);
        }
        const std::string want = dir.path(c.want);
        EXPECT_EQ(platform::seamSidePath(dir.path(c.image), c.extension).value_or("(none)"), want) << c.what;
        // Hosts are told the same file as the module opens.
        EXPECT_EQ(rules::existingSidePath(dir.path(c.image), c.extension).value_or("(none)"), want) << c.what;
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << c.what;
    }
}

TEST(SideFile, FoldersAreTakenAsNamed) {
    TempDir dir;
    dir.write("DATA/SCENE.HDR", "NCOLS 4\nNROWS 2\n");
    EXPECT_EQ(platform::seamSidePath(dir.path("data/SCENE.BIL"), ".hdr"), dir.path("data/SCENE.hdr"));
    EXPECT_EQ(platform::seamSidePath(dir.path("DATA/SCENE.BIL"), ".hdr"), dir.path("DATA/SCENE.HDR"));

    // A path without a folder is looked up in the current directory, and stays without one.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path("DATA"));
    EXPECT_EQ(platform::seamSidePath("SCENE.BIL", ".hdr"), "SCENE.HDR");
    std::filesystem::current_path(previous);
}

TEST(SideFile, AFailedListingFindsNothingAndHoldsNothing) {
    FaultScope faults;
    TempDir dir;
    for (const char* name : {"a", "b", "SCENE.HDR", "c"}) {
        dir.write(name, "NCOLS 4\nNROWS 2\n");
    }
    const std::string image = dir.write("SCENE.BIL", std::string(8, '\0'));
    const std::string joined = dir.path("SCENE.hdr");
    ASSERT_EQ(platform::seamSidePath(image, ".hdr"), dir.path("SCENE.HDR"));
    const int reads = testing::callCount(OsCall::readDirectoryEntry);  // every name, ".", ".." and the end
    ASSERT_EQ(reads, 8);

    struct Fault {
        OsCall call;
        int nth;
    };
    std::vector<Fault> faultPoints = {{OsCall::openDirectory, 1}};
    for (int nth = 1; nth <= reads; ++nth) {
        faultPoints.push_back({OsCall::readDirectoryEntry, nth});  // before, at and after the match
    }
    for (const Fault& fault : faultPoints) {
        testing::failNthCall(fault.call, fault.nth);
        EXPECT_EQ(platform::seamSidePath(image, ".hdr"), joined)
            << testing::osCallName(fault.call) << " #" << fault.nth;
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << testing::osCallName(fault.call);

        testing::failNthCall(fault.call, fault.nth);
        GeoSpotAnalyzer analyzer;
        testing::RecordingStream stream(image);
        EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised) << testing::osCallName(fault.call);
        EXPECT_EQ(analyzer.lastHeaderPath(), joined);
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << testing::osCallName(fault.call);
    }
}

void setChangeTime(const std::string& path, std::time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// In a folder that has not changed for a while, its listing is kept between lookups: every image of it finds
// its side file, letter case aside, from one listing, as the folder's only listing would find it. A change to the
// folder (a side file added, one removed) is seen at once, by a fresh listing.
TEST(SideFile, AnUnchangedFolderIsListedOnceForAllItsLookups) {
    FaultScope faults;
    TempDir dir;
    constexpr int images = 40;
    for (int image = 0; image < images; ++image) {
        dir.write("tile" + std::to_string(image) + ".bil", std::string(8, '\0'));
    }
    for (const char* name : {"tile3.CLR", "TILE3.clr", "Tile3.Clr", "TILE7.PAL"}) {
        dir.write(name, "1 2 3 4\n");
    }
    setChangeTime(dir.path(""), std::time(nullptr) - 3600);
    struct Case {
        const char* image;
        const char* extension;
        const char* want;  // the name found, or the joined name when none is
    };
    const Case cases[] = {
        {"tile3.bil", ".clr", "TILE3.clr"},  // the first in byte order of three
        {"tile7.bil", ".pal", "TILE7.PAL"},
        {"tile7.bil", ".clr", "tile7.clr"},
        {"TILE3.BIL", ".CLR", "TILE3.clr"},
    };
    for (int image = 0; image < images; ++image) {
        std::string name = "tile" + std::to_string(image);
        EXPECT_EQ(platform::seamSidePath(dir.path(name + ".bil"), ".clr"),
                  dir.path(name == "tile3" ? "TILE3.clr" : name + ".clr"));
    }
    for (const Case& c : cases) {
        EXPECT_EQ(platform::seamSidePath(dir.path(c.image), c.extension), dir.path(c.want)) << c.image << c.extension;
    }
    EXPECT_EQ(testing::callCount(OsCall::openDirectory), 1);

    dir.write("TILE9.CLR", "1 2 3 4\n");
    EXPECT_EQ(platform::seamSidePath(dir.path("tile9.bil"), ".clr"), dir.path("TILE9.CLR")) << "added";
    std::remove(dir.path("TILE3.clr").c_str());
    EXPECT_EQ(platform::seamSidePath(dir.path("tile3.bil"), ".clr"), dir.path("Tile3.Clr")) << "removed";
    EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
}

// The pixels of a one-band image, the colour table "i (255 - i) i 7" and an upper-case image in a fresh folder.
struct UpperCaseImage {
    explicit UpperCaseImage(const std::vector<Entry>& sideFiles) {
        image = dir.write("SCENE.BIL", pixels);
        for (const Entry& entry : sideFiles) {
            make(dir, entry);
        }
    }
    // Recognises, opens and reads the image; answers the rows, empty unless all went well.
    std::vector<std::vector<std::uint8_t>> read(ColorTable& table) {
        GeoSpotAnalyzer analyzer;
        testing::RecordingStream stream(image);
        std::vector<std::vector<std::uint8_t>> rows;
        if (analyzer.identify(&stream, nullptr) != kaRecognised) {
            return rows;
        }
        std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
        if (reader->open(0) != 1) {
            return rows;
        }
        for (std::int32_t row = 0; row < 2; ++row) {
            std::vector<std::uint8_t> buffer(4);
            if (reader->readRow(row, buffer.data()) == 1) {
                rows.push_back(buffer);
            }
        }
        table = static_cast<GeoSpotReader&>(*reader).currentDescription().colorTable;
        return rows;
    }

    const std::vector<std::uint8_t> pixels = testing::patternBytes(8, 3);
    TempDir dir;
    std::string image;
};

TEST(SideFile, AnUpperCaseImageIsReadWithItsUpperCaseSideFiles) {
    FaultScope faults;
    for (const char* tableName : {"SCENE.CLR", "Scene.Pal"}) {
        UpperCaseImage scene({{"SCENE.HDR"}});
        scene.dir.write(tableName, testing::distinctColorTableText());
        ColorTable table{};
        std::vector<std::vector<std::uint8_t>> rows = scene.read(table);
        ASSERT_EQ(rows.size(), 2u) << tableName;
        EXPECT_EQ(rows[0], std::vector<std::uint8_t>(scene.pixels.begin(), scene.pixels.begin() + 4)) << tableName;
        EXPECT_EQ(rows[1], std::vector<std::uint8_t>(scene.pixels.begin() + 4, scene.pixels.end())) << tableName;
        for (int i : {0, 1, 128, 255}) {
            const ColorEntry& entry = table[static_cast<std::size_t>(i)];
            EXPECT_EQ(entry.red, 255 - i) << tableName << " entry " << i;
            EXPECT_EQ(entry.green, i) << tableName << " entry " << i;
            EXPECT_EQ(entry.blue, 7) << tableName << " entry " << i;
        }
    }
    EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
}

TEST(SideFile, AHeaderOfTheNameThatIsNoRegularFileIsAbsent) {
    FaultScope faults;
    for (Kind kind : {Kind::directory, Kind::fifo}) {
        // The regular lower-case header comes after the chosen name in byte order, so it is not read.
        UpperCaseImage scene({{"SCENE.HDR", kind}, {"scene.hdr"}});
        ColorTable table{};
        EXPECT_TRUE(scene.read(table).empty()) << (kind == Kind::fifo ? "FIFO" : "directory");
    }
    EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
}

TEST(NativePathLimit, ComposesUpToPathMaxAndNeverTruncates) {
    const std::string name = std::string(NAME_MAX, 'b');
    const std::string directory = "/" + std::string(PATH_MAX - NAME_MAX - 6, 'd') + "/";       // + name + ".hdr"
    EXPECT_EQ(rules::sidePath(directory + name + ".bil", ".hdr"), directory + name + ".hdr");  // PATH_MAX
    EXPECT_EQ(rules::sidePath("x" + directory + name + ".bil", ".hdr"), std::nullopt);         // 1 over
    EXPECT_EQ(rules::sidePath(name + "b.bil", ".hdr"), std::nullopt);  // a base name over NAME_MAX

    // Where a path cut to the longest the system opens would lead, a header matches the stream's length.
    TempDir dir;
    const std::string folder = dir.directoryOfLength(PATH_MAX + 1 - 10);
    const std::string headerPath = folder + "/scene.hdr";
    dir.write(headerPath.substr(0, PATH_MAX - 1).substr(dir.path("").size()), "NCOLS 4\nNROWS 2\n");
    GeoSpotAnalyzer analyzer;
    testing::RecordingStream stream(folder + "/scene.bil");
    stream.lengthAnswer = 8;
    EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised);
    EXPECT_EQ(analyzer.lastHeaderPath(), "");
}

}  // namespace
}  // namespace kaspotrd
