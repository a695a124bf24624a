// Windows paths: drive letters, backslashes, dots in directories and upper-case extensions, with the side files
// really opened on a drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "front/geospot_analyzer.h"
#include "kaspotrd_rules/side_paths.h"
#include "support/fault_injection.h"
#include "support/recording_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

struct PathCase {
    const char* image;
    const char* wantHeader;
    const char* wantColors;
};

// The header and colour-table paths that the pieces of a Windows path compose to.
const PathCase windowsPaths[] = {
    {"C:\\data\\scene.bil", "C:\\data\\scene.hdr", "C:\\data\\scene.clr"},
    {"scene.east.bil", "scene.east.hdr", "scene.east.clr"},
    {"C:\\maps.old\\scene", "C:\\maps.old\\scene.hdr", "C:\\maps.old\\scene.clr"},  // the dot is the folder's
    {"SCENE.BIL", "SCENE.hdr", "SCENE.clr"},
    {"C:/data/scene.bil", "C:/data/scene.hdr", "C:/data/scene.clr"},
    {"C:scene.bil", "C:scene.hdr", "C:scene.clr"},  // drive-relative: the drive stays, no directory is added
    {"D:\\maps\\v2.1/scene.img", "D:\\maps\\v2.1/scene.hdr", "D:\\maps\\v2.1/scene.clr"},  // last separator wins
    {"\\\\server\\share\\scene.bil", "\\\\server\\share\\scene.hdr", "\\\\server\\share\\scene.clr"},
};

TEST(WindowsPaths, SideFilesKeepDriveAndDirectoryAndTakeALowerCaseExtension) {
    for (const PathCase& c : windowsPaths) {
        EXPECT_EQ(rules::sidePath(c.image, ".hdr").value_or("(none)"), c.wantHeader) << c.image;
        EXPECT_EQ(rules::sidePath(c.image, ".clr").value_or("(none)"), c.wantColors) << c.image;

        GeoSpotAnalyzer analyzer;
        testing::RecordingStream stream(c.image);
        analyzer.identify(&stream, nullptr);
        EXPECT_EQ(analyzer.lastHeaderPath(), c.wantHeader) << c.image;
    }
}

TEST(WindowsPaths, SidePathsKeepTheLimitsOfTheWindowsFileCalls) {
    std::string directory = "C:\\" + std::string(250, 'd') + "\\";  // 254 characters
    std::string exactly = directory + "bb";                         // + ".hdr" = 260
    EXPECT_EQ(rules::sidePath(exactly + ".bil", ".hdr"), exactly + ".hdr");
    EXPECT_EQ(rules::sidePath(exactly + "b.bil", ".hdr"), std::nullopt);                         // 261
    EXPECT_EQ(rules::sidePath("\\" + std::string(254, 'd') + "\\x.bil", ".hdr"), std::nullopt);  // directory of 256
    EXPECT_EQ(rules::sidePath("\\" + std::string(253, 'd') + "\\x.bil", ".hdr"),
              "\\" + std::string(253, 'd') + "\\x.hdr");                               // directory of 255
    EXPECT_EQ(rules::sidePath(std::string(256, 'b') + ".bil", ".hdr"), std::nullopt);  // base name of 256
}

// A folder on drive C with the image files of one test, made the current directory for relative paths.
class DriveFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing::systemPath(dir.path("drive")).make_preferred();
        std::filesystem::create_directories(root);
        ASSERT_EQ(root.string().substr(1, 2), ":\\") << "the temporary folder is not on a drive: " << root;
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(root);
        testing::resetFaults();
    }
    void TearDown() override {
        std::filesystem::current_path(previousDirectory);
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << "a file, mapping, view or block is held";
    }

    // Writes a one-band image of 100 × 50 bytes, row r filled with r, and its header, both named in
    // Windows form (backslashes) below root.
    std::string writeImage(const std::filesystem::path& image, const std::filesystem::path& header) {
        std::string pixels;
        for (int row = 0; row < 50; ++row) {
            pixels.append(100, static_cast<char>(row));
        }
        write(header, "NCOLS 100\nNROWS 50\nNBITS 8\n");
        return write(image, pixels);
    }
    std::string write(const std::filesystem::path& relative, const std::string& contents) {
        std::filesystem::path target = root / std::filesystem::path(relative).make_preferred();
        std::filesystem::create_directories(target.parent_path());
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        EXPECT_TRUE(file.good()) << "cannot write " << testing::systemName(target);
        return testing::systemName(target);
    }

    testing::TempDir dir;
    std::filesystem::path root;
    std::filesystem::path previousDirectory;
};

// Recognises, opens and reads the image at path; answers the first pixel of each row, empty on failure.
std::vector<int> readFirstColumn(const std::string& path) {
    GeoSpotAnalyzer analyzer;
    testing::RecordingStream stream(path);
    std::vector<int> column;
    if (analyzer.identify(&stream, nullptr) != kaRecognised) {
        ADD_FAILURE() << path << " not recognised; header looked for at " << analyzer.lastHeaderPath();
        return column;
    }
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
    if (reader == nullptr || reader->open(0) != 1) {
        ADD_FAILURE() << path << " did not open";
        return column;
    }
    std::vector<std::uint8_t> row(100);
    for (std::int32_t r = 0; r < 50 && reader->readRow(r, row.data()) == 1; ++r) {
        column.push_back(row[0]);
    }
    return column;
}

std::vector<int> wantedFirstColumn() {
    std::vector<int> rows;
    for (int r = 0; r < 50; ++r) {
        rows.push_back(r);
    }
    return rows;
}

TEST_F(DriveFolder, ReadsImagesByAbsoluteAndRelativeWindowsPaths) {
    const std::string absolute = writeImage("data\\scene.bil", "data\\scene.hdr");
    writeImage("scene.east.bil", "scene.east.hdr");
    writeImage("maps.old\\scene", "maps.old\\scene.hdr");
    writeImage("SCENE2.BIL", "SCENE2.hdr");
    const std::string drive = root.string().substr(0, 2);
    const std::string images[] = {
        absolute,          // C:\...\drive\data\scene.bil
        "scene.east.bil",  // relative to the current directory
        root.string() + "\\maps.old\\scene",
        "SCENE2.BIL",
        drive + "scene.east.bil",  // drive-relative: the current directory of that drive
        "data/scene.bil",          // forward slashes are separators too
    };
    for (const std::string& image : images) {
        EXPECT_EQ(readFirstColumn(image), wantedFirstColumn()) << image;
    }
}

// The same paths as a user names them at the root of drive C. Only where C:\data and C:\maps.old do not exist
// yet (as in a fresh Wine prefix), since the test removes them afterwards.
TEST_F(DriveFolder, ReadsImagesUnderTheRootOfDriveC) {
    const std::filesystem::path folders[] = {"C:\\data", "C:\\maps.old"};
    for (const std::filesystem::path& folder : folders) {
        if (std::filesystem::exists(folder)) {
            GTEST_SKIP() << folder << " exists already and is left alone";
        }
    }
    struct RemoveFolders {
        const std::filesystem::path& previousDirectory;
        const std::filesystem::path (&folders)[2];
        ~RemoveFolders() {
            std::filesystem::current_path(previousDirectory);
            for (const std::filesystem::path& folder : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        }
    } removeFolders{previousDirectory, folders};

    root = "C:\\";
    writeImage("data\\scene.bil", "data\\scene.hdr");
    writeImage("data\\scene.east.bil", "data\\scene.east.hdr");
    writeImage("maps.old\\scene", "maps.old\\scene.hdr");
    writeImage("maps.old\\SCENE.BIL", "maps.old\\SCENE.hdr");
    std::filesystem::current_path("C:\\data");
    for (const char* image :
         {"C:\\data\\scene.bil", "scene.east.bil", "C:\\maps.old\\scene", "C:\\maps.old\\SCENE.BIL", "C:scene.bil"}) {
        EXPECT_EQ(readFirstColumn(image), wantedFirstColumn()) << image;
    }
}

TEST_F(DriveFolder, TakesPathsInTheSystemCodePage) {
    // The folder is made through the wide API; the module gets its name as a host passes it, in the bytes of
    // the system code page, and must reach the same folder with them.
    const std::wstring folder = L"r\u00e9gion \u00e0 l'est";
    char bytes[64] = {};
    BOOL lossy = FALSE;
    if (WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, bytes, sizeof bytes, nullptr, &lossy) == 0 || lossy) {
        GTEST_SKIP() << "the system code page " << GetACP() << " cannot name the folder";
    }
    const std::string name = bytes;
    ASSERT_TRUE(std::any_of(name.begin(), name.end(),
                            [](char c) {
                                return static_cast<unsigned char>(c) >= 0x80;
                            }))
        << "code page " << GetACP() << " named the folder in ASCII";
    writeImage(std::filesystem::path(folder) / L"sc\u00e8ne.bil", std::filesystem::path(folder) / L"sc\u00e8ne.hdr");
    char imageName[64] = {};
    ASSERT_NE(WideCharToMultiByte(CP_ACP, 0, L"sc\u00e8ne.bil", -1, imageName, sizeof imageName, nullptr, nullptr), 0);
    const std::string image = root.string() + "\\" + bytes + "\\" + imageName;
    EXPECT_EQ(readFirstColumn(image), wantedFirstColumn()) << image;
}

TEST_F(DriveFolder, TheHeaderIsFoundOnlyUnderItsComposedName) {
    // Beside data\scene.bil lies only a header under another name: no scene.hdr, so no image.
    write("data\\scene.bil", std::string(5000, '\0'));
    write("data\\scene.bil.hdr", "NCOLS 100\nNROWS 50\n");
    write("data.hdr", "NCOLS 100\nNROWS 50\n");
    GeoSpotAnalyzer analyzer;
    testing::RecordingStream stream(root.string() + "\\data\\scene.bil");
    EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised);
    EXPECT_EQ(analyzer.lastHeaderPath(), root.string() + "\\data\\scene.hdr");
}

TEST_F(DriveFolder, TakesTheColourTableBesideTheImage) {
    const std::string image = writeImage("maps.old\\scene", "maps.old\\scene.hdr");
    std::string table = "! inverted grey\r\n";
    for (int i = 0; i < 256; ++i) {
        const std::string level = std::to_string(255 - i);
        table += std::to_string(i) + " " + level + " " + level + " " + level + "\r\n";
    }
    write("maps.old\\scene.clr", table);
    write("maps.old.clr", "! not this one\n");

    GeoSpotAnalyzer analyzer;
    testing::RecordingStream stream(image);
    ASSERT_EQ(analyzer.identify(&stream, nullptr), kaRecognised);
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
    ASSERT_EQ(reader->open(0), 1);
    KaWord map = 0;
    ASSERT_EQ(reader->getTag(320, &map), 1);
    const auto* entries = reinterpret_cast<const ColorEntry*>(map);
    for (int i = 0; i < 256; i += 51) {
        EXPECT_EQ(entries[i].red, 255 - i) << "entry " << i;
        EXPECT_EQ(entries[i].blue, 255 - i) << "entry " << i;
        EXPECT_EQ(entries[i].filler, 255) << "entry " << i;
    }
}

}  // namespace
}  // namespace kaspotrd
