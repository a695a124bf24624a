// The images kaspot is given and the names of what it writes: folders listed by their .bil files, base names,
// the batch's output names and the format an output's extension names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/convert_batch.h"
#include "batch/image_list.h"
#include "encode/output_format.h"
#include "support/temp_dir.h"
#include "system/os.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

std::string describe(const std::vector<ListedImage>& listed) {
    std::string text;
    for (const ListedImage& item : listed) {
        text += item.path + (item.problem.empty() ? "" : " [" + item.problem + "]") + "\n";
    }
    return text;
}

// A folder gives its .bil files in any letter case, sorted by name; directories, other extensions and a file
// named ".bil" alone are left out.
TEST(ImageList, AFolderGivesItsBilFilesSortedByName) {
    TempDir dir;
    for (const char* name : {"tiles/b.bil", "tiles/a.BIL", "tiles/c.Bil", "tiles/notes.txt", "tiles/x.bil.txt",
                             "tiles/.bil", "tiles/hdr.hdr", "tiles/folder.bil/inside.bil"}) {
        dir.write(name, "x");
    }
    std::string folder = dir.path("tiles");
    std::vector<ListedImage> want = {
        {pathInFolder(folder, "a.BIL"), ""}, {pathInFolder(folder, "b.bil"), ""}, {pathInFolder(folder, "c.Bil"), ""}};
    EXPECT_EQ(describe(listImages({folder})), describe(want));
}

// Every operand in its place: files as named (whether they exist or not, and twice when named twice), a
// folder's images where the folder stands, a folder without one named with the reason.
TEST(ImageList, OperandsKeepTheirOrderAndEmptyFoldersSayWhy) {
    TempDir dir;
    dir.write("tiles/one.bil", "x");
    dir.write("empty/readme.txt", "x");
    std::string tiles = dir.path("tiles");
    std::string one = pathInFolder(tiles, "one.bil");
    std::vector<ListedImage> want = {{"missing.bil", ""},
                                     {one, ""},
                                     {dir.path("empty"), "this folder holds no .bil image"},
                                     {one, ""},
                                     {"missing.bil", ""}};
    EXPECT_EQ(describe(listImages({"missing.bil", tiles, dir.path("empty"), one, "missing.bil"})), describe(want));
}

struct NameCase {
    const char* path;
    const char* want;
};

TEST(ImageList, BaseNamesLoseTheFolderAndTheLastExtension) {
    const NameCase cases[] = {{"tiles/a.b.bil", "a.b"},    {"scene.bil", "scene"}, {"scene", "scene"},
                              {"maps.old/scene", "scene"}, {"tiles/.bil", ".bil"}, {"a.", "a"}};
    for (const NameCase& c : cases) {
        EXPECT_EQ(baseName(c.path), c.want) << "path " << c.path;
    }
}

TEST(ImageList, PathsInAFolderHaveOneSeparator) {
    std::string separator(1, os::separator);
    EXPECT_EQ(pathInFolder("out", "a.png"), "out" + separator + "a.png");
    EXPECT_EQ(pathInFolder("out/", "a.png"), "out/a.png");
}

struct OutputNameCase {
    const char* image;
    const char* extension;
    const char* want;
};

// The batch writes each image as its base name with --to's extension, in the letter case given.
TEST(OutputNaming, BatchOutputsAreTheImagesBaseNamesWithTheFormatsExtension) {
    const OutputNameCase cases[] = {{"tiles/a.b.bil", "png", "a.b.png"},
                                    {"SCENE.BIL", "tif", "SCENE.tif"},
                                    {"maps.old/scene", "ppm", "scene.ppm"},
                                    {"tiles/.bil", "png", ".bil.png"},
                                    {"relief.bil", "TIFF", "relief.TIFF"}};
    for (const OutputNameCase& c : cases) {
        EXPECT_EQ(outputNameFor(c.image, c.extension), c.want) << "image " << c.image << ", --to " << c.extension;
    }
}

struct FormatCase {
    const char* path;
    std::optional<OutputFormat> want;
};

TEST(OutputNaming, TheExtensionNamesTheFormatInAnyLetterCase) {
    const FormatCase cases[] = {
        {"a.png", OutputFormat::png},
        {"A.PNG", OutputFormat::png},
        {"a.tif", OutputFormat::tiff},
        {"a.TIFF", OutputFormat::tiff},
        {"a.ppm", OutputFormat::ppm},
        {"a.pgm", OutputFormat::pgm},
        {"out/a.b.png", OutputFormat::png},
        {".png", OutputFormat::png},
        {"a.jpg", std::nullopt},
        {"png", std::nullopt},
        {"a.png.bak", std::nullopt},
        {"a.", std::nullopt},
        {"maps.png/scene", std::nullopt},
        {"a.tiff2", std::nullopt},
    };
    for (const FormatCase& c : cases) {
        std::optional<OutputFormat> have = formatForPath(c.path);
        EXPECT_EQ(have, c.want) << "path " << c.path << ": have " << (have ? static_cast<int>(*have) : -1) << ", want "
                                << (c.want ? static_cast<int>(*c.want) : -1);
    }
}

}  // namespace
}  // namespace kaspot::testing
