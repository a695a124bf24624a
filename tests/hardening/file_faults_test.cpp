// File faults that happen to real users: side files that change, vanish or are not regular files between the
// calls, images shorter than their header says, headers at the size limit, and awkward or very long paths.
// Each run ends with nothing held: no file, mapping, view, block or descriptor.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "front/geospot_analyzer.h"
#include "hardening/held_resources.h"
#include "reader/color_table.h"
#include "reader/geospot_reader.h"
#include "support/geospot_fixture.h"
#include "support/quiet_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

using testing::QuietStream;
using testing::TempDir;

// Builds small scenes in temporary directories, damages or oddly names their files, and checks
// what identify, open and readRow answer. Most tests go through identifyChangeAndOpen, which runs
// a change between identify and createReader and returns plain results to compare. The resource
// checks take heldResources() once the files exist and again after the calls, so anything a reader
// or stream keeps shows as a difference. This header describes 4 columns by 2 rows, matching the 8
// bytes of patternBytes(8, 1).
constexpr const char* header4x2 = "NCOLS 4\nNROWS 2\n";

void replaceWithDirectory(const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here, so code that
// opens it that way hangs the test. ASSERT_EQ leaves only this helper when it fails; the calling
// test goes on.
void replaceWithFifo(const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Rows 0, 1, … of width bytes until one is not delivered or count were.
std::vector<std::vector<std::uint8_t>> readRows(KaFileReader& reader, std::size_t count, std::size_t width) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::size_t row = 0; row < count; ++row) {
        std::vector<std::uint8_t> buffer(width);
        // Asking for more rows than the image has is intended: the first refusal ends the loop, so
        // the size of the result is the number of leading rows delivered. With count 8 and a
        // two-row scene, row 2 is refused and two rows come back.
        if (reader.readRow(static_cast<std::int32_t>(row), buffer.data()) != 1) {
            break;
        }
        rows.push_back(buffer);
    }
    return rows;
}

// Identifies the image, changes its files, then creates and opens a reader; answers what open answered and
// the rows it delivered.
struct Opened {
    // Plain values only, because tests keep the result alive while they compare live allocations;
    // a member owning heap memory would count as something held.
    std::int32_t identified = 0;
    std::int32_t opened = 0;
    std::size_t rows = 0;
    bool greyRamp = false;
};
// The reader, analyzer and stream are locals, destroyed in that order on return, so a caller's
// next heldResources() sees what remains after all of them are gone.
Opened identifyChangeAndOpen(const std::string& image, const std::function<void()>& change) {
    Opened result;
    QuietStream stream(image);
    GeoSpotAnalyzer analyzer;
    result.identified = analyzer.identify(&stream, nullptr);
    change();
    // Runs whatever identify answered, so a test can also see what a host gets that ignores a
    // refusal.
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
    result.opened = reader->open(0);
    // Every scene passed here has 4 one-byte columns and at most 4 rows, so asking for 8 rows also
    // tests that reading stops at the end.
    result.rows = readRows(*reader, 8, 4).size();
    ColorTable grey;
    fillGreyRamp(grey);
    // The description holding the colour table belongs to GeoSpotReader, not to the interface
    // createReader returns, hence the cast.
    const ColorTable& table = static_cast<GeoSpotReader&>(*reader).currentDescription().colorTable;
    result.greyRamp = std::memcmp(table.data(), grey.data(), sizeof grey) == 0;
    return result;
}

TEST(FileFaults, HeaderThatChangesBetweenIdentifyAndOpen) {
    struct Case {
        const char* name;
        std::function<void(const std::string& header)> change;
        std::int32_t wantOpened;
        std::size_t wantRows;
    };
    const Case cases[] = {
        {"deleted",
         [](const std::string& header) {
             std::filesystem::remove(header);
         },
         0, 0},
        {"truncated to nothing",
         [](const std::string& header) {
             std::filesystem::resize_file(header, 0);
         },
         0, 0},
        // Still loads; the layout stays as identified.
        {"truncated to its first line",
         [](const std::string& header) {
             // Eight bytes are exactly "NCOLS 4\n". NROWS is gone from the file, yet two rows are
             // still expected, since the layout comes from identify.
             std::filesystem::resize_file(header, 8);
         },
         1, 2},
        {"grown past 1 MiB",
         [](const std::string& header) {
             // resize_file fills the added length with zero bytes, so the original lines still
             // stand at the start of a file of 1,048,577 bytes.
             std::filesystem::resize_file(header, (1u << 20) + 1);
         },
         0, 0},
        {"replaced by a directory", replaceWithDirectory, 0, 0},
        {"replaced by a FIFO", replaceWithFifo, 0, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string image = testing::writeImage(dir, "scene", header4x2, testing::patternBytes(8, 1));
        // Taken after the directory and the image path exist, so that their own allocations are in
        // both counts.
        testing::HeldResources before = testing::heldResources();
        Opened result = identifyChangeAndOpen(image, [&] {
            c.change(dir.path("scene.hdr"));
        });
        // The same for every case, because the change runs only after identify has answered.
        EXPECT_EQ(result.identified, 2) << c.name;
        EXPECT_EQ(result.opened, c.wantOpened) << c.name;
        EXPECT_EQ(result.rows, c.wantRows) << c.name;
        EXPECT_EQ(testing::heldResources(), before) << c.name;
    }
}

TEST(FileFaults, HeaderThatIsNotARegularFileIsNotRecognisedAndNeverBlocks) {
    const std::function<void(const std::string&)> replacements[] = {replaceWithDirectory, replaceWithFifo};
    for (const auto& replace : replacements) {
        TempDir dir;
        std::string image = testing::writeImage(dir, "scene", header4x2, testing::patternBytes(8, 1));
        replace(dir.path("scene.hdr"));
        testing::HeldResources before = testing::heldResources();
        {
            // The inner scope destroys the stream and analyzer before the resources are counted
            // again.
            QuietStream stream(image);
            GeoSpotAnalyzer analyzer;
            EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised);
        }
        EXPECT_EQ(testing::heldResources(), before);
    }
}

TEST(FileFaults, ColourTableThatIsAFifoCountsAsAbsent) {
    // Every entry gets the unequal components 9, 8 and 7, which no grey has, so a table read from
    // this file cannot pass for the grey ramp.
    std::string palette = testing::colorTableText(
        [](int) {
            return std::uint8_t{9};
        },
        [](int) {
            return std::uint8_t{8};
        },
        [](int) {
            return std::uint8_t{7};
        });
    for (bool withPal : {false, true}) {
        TempDir dir;
        std::string image = testing::writeImage(dir, "scene", header4x2, testing::patternBytes(8, 1));
        // No scene.clr exists yet; remove accepts a missing file, so the helper simply creates the
        // FIFO.
        replaceWithFifo(dir.path("scene.clr"));
        if (withPal) {
            dir.write("scene.pal", palette);
        }
        testing::HeldResources before = testing::heldResources();
        Opened result = identifyChangeAndOpen(image, [] {});
        EXPECT_EQ(result.opened, 1) << "with a .pal file: " << withPal;
        EXPECT_EQ(result.greyRamp, !withPal) << "a FIFO .clr file leads to the .pal file, when there is one";
        EXPECT_EQ(testing::heldResources(), before);
    }
}

TEST(FileFaults, ImageShorterThanItsHeaderSays) {
    TempDir dir;
    // Two rows and half of a third.
    std::string image = testing::writeImage(dir, "scene", "NCOLS 4\nNROWS 4\n", testing::patternBytes(10, 1));
    testing::HeldResources before = testing::heldResources();
    Opened result = identifyChangeAndOpen(image, [] {});
    EXPECT_EQ(result.identified, 0);
    // A host that goes on regardless gets the whole rows and then a refusal, never a row past the data.
    EXPECT_EQ(result.opened, 1);
    // Rows 0 and 1 take bytes 0 to 7. Row 2 would need bytes 8 to 11, but the file ends after 10
    // bytes.
    EXPECT_EQ(result.rows, 2u);
    EXPECT_EQ(testing::heldResources(), before);
}

TEST(FileFaults, HeaderOfExactlyOneMebibyteIsReadAndOneByteMoreIsNot) {
    const std::string keys = "NCOLS 4\nNROWS 2\nXDIM 2\nYDIM 2\nMAPUNITS meters\n";
    for (std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        TempDir dir;
        // The keys, the spaces and the last newline add up to exactly size bytes. The keys come
        // first, so both sizes carry the same readable content and only the length differs.
        std::string padded = keys + std::string(size - keys.size() - 1, ' ') + "\n";
        std::string image = testing::writeImage(dir, "scene", padded, testing::patternBytes(8, 1));
        testing::HeldResources before = testing::heldResources();
        Opened result = identifyChangeAndOpen(image, [] {});
        bool fits = size == (std::size_t{1} << 20);
        // Here the header is too long from the start, so identify already refuses it, unlike the
        // header that grows after being identified.
        EXPECT_EQ(result.identified, fits ? 2 : 0) << size;
        EXPECT_EQ(result.opened, fits ? 1 : 0) << size;
        EXPECT_EQ(testing::heldResources(), before) << size;
    }
}

TEST(FileFaults, AwkwardPathsFindTheirSideFiles) {
    struct Case {
        const char* image;  // inside the test directory
        const char* header;
        const char* clr;
    };
    // The dots matter: in "maps.old/scene" the dot belongs to the folder, so .hdr is appended,
    // while "scene.east.bil" loses only its last extension.
    const Case cases[] = {
        {"my scenes/scene one.bil", "my scenes/scene one.hdr", "my scenes/scene one.clr"},
        {"maps.old/scene", "maps.old/scene.hdr", "maps.old/scene.clr"},
        {"maps.old/v1.2/scene.east.bil", "maps.old/v1.2/scene.east.hdr", "maps.old/v1.2/scene.east.clr"},
        {"no_extension", "no_extension.hdr", "no_extension.clr"},
        {" leading and trailing .bil", " leading and trailing .hdr", " leading and trailing .clr"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string image = dir.write(c.image, testing::patternBytes(8, 1));
        dir.write(c.header, header4x2);
        // Entries of 1, 2 and 3 are not grey, so greyRamp stays false only if this file was found
        // and loaded.
        dir.write(c.clr, testing::colorTableText(
                             [](int) {
                                 return std::uint8_t{1};
                             },
                             [](int) {
                                 return std::uint8_t{2};
                             },
                             [](int) {
                                 return std::uint8_t{3};
                             }));
        Opened result = identifyChangeAndOpen(image, [] {});
        EXPECT_EQ(result.identified, 2) << c.image;
        EXPECT_EQ(result.opened, 1) << c.image;
        EXPECT_EQ(result.rows, 2u) << c.image;
        EXPECT_FALSE(result.greyRamp) << c.image << ": the colour table beside it was not read";
    }
}

TEST(FileFaults, PathsUpToTheSystemsLimitAreRead) {
    // The header path is directory + "/scene.hdr" (10 characters); beyond Windows' 260 up to the longest path
    // the system opens, PATH_MAX with its ending zero.
    for (std::size_t headerLength : {std::size_t{261}, std::size_t{400}, std::size_t{PATH_MAX - 1}}) {
        TempDir dir;
        std::string directory = dir.directoryOfLength(headerLength - 10);
        ASSERT_EQ(directory.size() + 10, headerLength);
        std::string image = directory + "/scene.bil";
        // write takes names inside the test directory, so the prefix that dir.path("") gives is
        // cut off first.
        dir.write(image.substr(dir.path("").size()), testing::patternBytes(8, 1));
        dir.write((directory + "/scene.hdr").substr(dir.path("").size()), header4x2);
        testing::HeldResources before = testing::heldResources();
        Opened result = identifyChangeAndOpen(image, [] {});
        EXPECT_EQ(result.identified, 2) << headerLength;
        EXPECT_EQ(result.opened, 1) << headerLength;
        EXPECT_EQ(result.rows, 2u) << headerLength;
        EXPECT_EQ(testing::heldResources(), before) << headerLength;
    }
}

}  // namespace
}  // namespace kaspotrd
