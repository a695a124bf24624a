// kaspot convert, end to end: each fixture to each format, decoded again with libpng, libtiff or a Netpbm parser
// and compared pixel for pixel, colour for colour, with what the test computed from the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kaspot/support/decoders.h"
#include "kaspot/support/geospot_images.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// palette: indices and the colour table; grey: one band of grey levels, no table (an image whose colours are
// the grey ramp); expandedPalette: each index as its colour; indices: the stored values alone.
enum class Expect { palette, grey, rgb, expandedPalette, indices };

struct ConvertCase {
    const char* name;
    std::function<WrittenImage(const TempDir&)> write;
    const char* output;
    DecodedImage (*decode)(const std::string&);
    Expect expect;
    bool colourTable;           // one band: the test's colours, else the grey ramp
    bool uncompressed = false;  // TIFF: --uncompressed
};

Rgb paletteColour(bool colourTable, int index) {
    if (!colourTable) {
        auto level = static_cast<std::uint8_t>(index);
        return Rgb{level, level, level};
    }
    return tableColour(index);
}

OneBandLayout withoutColourTable() {
    OneBandLayout layout;
    layout.colourTable = false;
    return layout;
}

OneBandLayout withSkips() {
    OneBandLayout layout;
    layout.skipBytes = 16;
    layout.recordSkipBytes = 3;
    return layout;
}

// TOTALROWBYTES beyond the pixels: the module hands over the padding too, and kaspot's buffer must take it.
OneBandLayout withRowPadding() {
    OneBandLayout layout;
    layout.rowPadding = 9;
    layout.recordSkipBytes = 2;
    return layout;
}

OneBandLayout wide() {
    OneBandLayout layout;
    layout.width = 300;
    layout.height = 40;
    return layout;
}

// Rows of 1,000 bytes: kaspot writes uncompressed outputs in blocks of about 1 MiB, so these take two, the
// second partly filled.
OneBandLayout blockRows(bool colourTable = true) {
    OneBandLayout layout;
    layout.width = 1000;
    layout.height = 1100;
    layout.colourTable = colourTable;
    return layout;
}

// Rows of blocks shorter than the image is wide: the pixels the rows leave out are 0 in every block, not what an
// earlier block held there.
OneBandLayout shortBlockRows() {
    OneBandLayout layout = blockRows(false);
    layout.rowShortfall = 3;
    return layout;
}

// Rows of blocks that the module delivers with padding (kaspot copies each into the block) or with a record
// skip and none (from row 1 on, put straight into the block).
OneBandLayout paddedBlockRows() {
    OneBandLayout layout = blockRows(false);
    layout.rowPadding = 5;
    layout.recordSkipBytes = 2;
    return layout;
}

OneBandLayout skippedBlockRows() {
    OneBandLayout layout = blockRows(false);
    layout.skipBytes = 16;
    layout.recordSkipBytes = 3;
    return layout;
}

// A row longer than a block goes out on its own.
OneBandLayout overABlock() {
    OneBandLayout layout;
    layout.width = (1u << 20) + 3;
    layout.height = 3;
    return layout;
}

auto oneBand(OneBandLayout layout = {}) {
    return [layout](const TempDir& dir) {
        return writeOneBand(dir, "relief", layout);
    };
}

auto threeBand(int order, std::uint32_t width = 6, std::uint32_t height = 4) {
    return [=](const TempDir& dir) {
        return writeThreeBand(dir, "scene", order, width, height);
    };
}

const ConvertCase convertCases[] = {
    {"OneBandPng", oneBand(), "out.png", decodePng, Expect::palette, true},
    {"OneBandGreyRampPng", oneBand(withoutColourTable()), "out.png", decodePng, Expect::grey, false},
    {"OneBandSkipsPng", oneBand(withSkips()), "out.png", decodePng, Expect::palette, true},
    {"OneBandPaddedRowsPng", oneBand(withRowPadding()), "out.png", decodePng, Expect::palette, true},
    {"OneBandWidePng", oneBand(wide()), "out.PNG", decodePng, Expect::palette, true},
    {"OneBandTif", oneBand(), "out.tif", decodeTiff, Expect::palette, true},
    {"OneBandPaddedRowsTiff", oneBand(withRowPadding()), "out.tiff", decodeTiff, Expect::palette, true},
    {"OneBandGreyRampTiff", oneBand(withoutColourTable()), "out.tiff", decodeTiff, Expect::grey, false},
    {"OneBandPpm", oneBand(), "out.ppm", decodeNetpbm, Expect::expandedPalette, true},
    {"OneBandPgm", oneBand(), "out.pgm", decodeNetpbm, Expect::indices, true},
    {"OneBandBlocksPgm", oneBand(blockRows()), "out.pgm", decodeNetpbm, Expect::indices, true},
    {"OneBandBlocksPpm", oneBand(blockRows()), "out.ppm", decodeNetpbm, Expect::expandedPalette, true},
    {"OneBandBlocksTif", oneBand(blockRows()), "out.tif", decodeTiff, Expect::palette, true, true},
    {"OneBandGreyBlocksTif", oneBand(blockRows(false)), "out.tif", decodeTiff, Expect::grey, false, true},
    {"OneBandGreyBlocksPng", oneBand(blockRows(false)), "out.png", decodePng, Expect::grey, false},
    {"OneBandGreyBlocksDeflateTif", oneBand(blockRows(false)), "out.tif", decodeTiff, Expect::grey, false},
    {"OneBandPaddedRowsPgm", oneBand(withRowPadding()), "out.pgm", decodeNetpbm, Expect::indices, true},
    {"OneBandPaddedRowsPpm", oneBand(withRowPadding()), "out.ppm", decodeNetpbm, Expect::expandedPalette, true},
    {"OneBandPaddedRowsUncompressedTif", oneBand(withRowPadding()), "out.tif", decodeTiff, Expect::palette, true, true},
    {"OneBandSkipsPgm", oneBand(withSkips()), "out.pgm", decodeNetpbm, Expect::indices, true},
    {"OneBandSkipsUncompressedTif", oneBand(withSkips()), "out.tif", decodeTiff, Expect::palette, true, true},
    {"OneBandPaddedBlocksPgm", oneBand(paddedBlockRows()), "out.pgm", decodeNetpbm, Expect::indices, false},
    {"OneBandPaddedBlocksTif", oneBand(paddedBlockRows()), "out.tif", decodeTiff, Expect::grey, false, true},
    {"OneBandSkippedBlocksPgm", oneBand(skippedBlockRows()), "out.pgm", decodeNetpbm, Expect::indices, false},
    {"OneBandSkippedBlocksTif", oneBand(skippedBlockRows()), "out.tif", decodeTiff, Expect::grey, false, true},
    {"OneBandShortBlocksPgm", oneBand(shortBlockRows()), "out.pgm", decodeNetpbm, Expect::indices, false},
    {"OneBandShortBlocksTif", oneBand(shortBlockRows()), "out.tif", decodeTiff, Expect::grey, false, true},
    {"OneBandOverABlockPgm", oneBand(overABlock()), "out.pgm", decodeNetpbm, Expect::indices, true},
    {"OneBandOverABlockPpm", oneBand(overABlock()), "out.ppm", decodeNetpbm, Expect::expandedPalette, true},
    {"OneBandOverABlockTif", oneBand(overABlock()), "out.tif", decodeTiff, Expect::palette, true, true},
    {"ThreeBand321Png", threeBand(321), "out.png", decodePng, Expect::rgb, false},
    {"ThreeBand123Png", threeBand(123), "out.png", decodePng, Expect::rgb, false},
    {"ThreeBand321Tif", threeBand(321), "out.tif", decodeTiff, Expect::rgb, false},
    {"ThreeBand123Tiff", threeBand(123), "out.tiff", decodeTiff, Expect::rgb, false},
    {"ThreeBand321Ppm", threeBand(321), "out.ppm", decodeNetpbm, Expect::rgb, false},
    {"ThreeBand123UncompressedTif", threeBand(123), "out.tif", decodeTiff, Expect::rgb, false, true},
    // 3,000-byte rows: two blocks, the second partly filled, every row after the first put straight in.
    {"ThreeBandBlocksPpm", threeBand(321, 1000, 400), "out.ppm", decodeNetpbm, Expect::rgb, false},
    {"ThreeBandBlocksTif", threeBand(123, 1000, 400), "out.tif", decodeTiff, Expect::rgb, false, true},
};

std::map<std::string, Bytes> snapshot(const TempDir& dir) { return testing::snapshot(dir.path("")); }

// Case names in failure messages, in place of the bytes of the case.
void PrintTo(const ConvertCase& c, std::ostream* out) { *out << c.name; }
void expectPalette(const DecodedImage& decoded, bool colourTable, std::uint16_t scale) {
    ASSERT_TRUE(decoded.hasPalette);
    ASSERT_EQ(decoded.palette.size(), 256u * 3);
    for (int i = 0; i < 256; ++i) {
        Rgb want = paletteColour(colourTable, i);
        EXPECT_EQ(decoded.palette[3 * i], want.red * scale) << "red of entry " << i;
        EXPECT_EQ(decoded.palette[3 * i + 1], want.green * scale) << "green of entry " << i;
        EXPECT_EQ(decoded.palette[3 * i + 2], want.blue * scale) << "blue of entry " << i;
    }
}

Bytes expectedPixels(const WrittenImage& image, Expect expect, bool colourTable) {
    if (expect != Expect::expandedPalette) {
        return image.samples;
    }
    Bytes rgb;
    for (std::uint8_t index : image.samples) {
        Rgb c = paletteColour(colourTable, index);
        rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    }
    return rgb;
}

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, WritesEveryPixelAndColour) {
    const ConvertCase& c = GetParam();
    TempDir dir;
    WrittenImage image = c.write(dir);
    std::map<std::string, Bytes> inputs = snapshot(dir);
    std::string output = dir.path(c.output);

    std::vector<std::string> arguments{"convert", image.path, output};
    if (c.uncompressed) {
        arguments.insert(arguments.begin() + 1, "--uncompressed");
    }
    RunResult run = runKaspot(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");

    std::map<std::string, Bytes> after = snapshot(dir);
    ASSERT_EQ(after.size(), inputs.size() + 1) << "only the output is new";
    after.erase(c.output);
    EXPECT_EQ(after, inputs) << "the inputs are unchanged";

    DecodedImage decoded = c.decode(output);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, image.width);
    EXPECT_EQ(decoded.height, image.height);
    bool oneSample = c.expect == Expect::palette || c.expect == Expect::grey || c.expect == Expect::indices;
    EXPECT_EQ(decoded.samples, oneSample ? 1u : 3u);
    if (c.expect == Expect::palette) {
        expectPalette(decoded, c.colourTable, c.decode == decodeTiff ? 257 : 1);
    }
    if (c.expect == Expect::grey) {
        EXPECT_TRUE(decoded.grey);
        EXPECT_FALSE(decoded.hasPalette);
    }
    Bytes want = expectedPixels(image, c.expect, c.colourTable);
    ASSERT_EQ(decoded.pixels.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(decoded.pixels[i], want[i]) << "byte " << i << " (row " << i / decoded.samples / image.width
                                              << ", column " << i / decoded.samples % image.width << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertTest, ::testing::ValuesIn(convertCases), [](const auto& info) {
    return std::string(info.param.name);
});

TEST(Convert, WritesUncompressedTiffOnRequestWithTheSamePixels) {
    TempDir dir;
    WrittenImage image = writeThreeBand(dir, "scene", 321);
    ASSERT_EQ(runKaspot({"convert", image.path, dir.path("deflate.tif")}).exitCode, 0);
    RunResult run = runKaspot({"convert", "--uncompressed", image.path, dir.path("plain.tif")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    DecodedImage deflate = decodeTiff(dir.path("deflate.tif"));
    DecodedImage plain = decodeTiff(dir.path("plain.tif"));
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(deflate.compression, 8) << "Deflate by default";
    EXPECT_EQ(plain.compression, 1) << "no compression";
    EXPECT_EQ(plain.pixels, image.samples);
    EXPECT_EQ(plain.pixels, deflate.pixels);
}

struct ResolutionCase {
    const char* name;
    bool oneBand;
    float x;
    float y;
    std::uint16_t unit;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) { *out << c.name; }

class TiffResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(TiffResolutionTest, CarriesTheReadersResolutionAndUnit) {
    const ResolutionCase& c = GetParam();
    TempDir dir;
    WrittenImage image = c.oneBand ? writeOneBand(dir, "relief", {}) : writeThreeBand(dir, "scene", 321);
    std::string output = dir.path("out.tif");
    ASSERT_EQ(runKaspot({"convert", image.path, output}).exitCode, 0);
    DecodedImage decoded = decodeTiff(output);
    ASSERT_TRUE(decoded.hasResolution);
    EXPECT_NEAR(decoded.xResolution, c.x, c.x * 1e-6);
    EXPECT_NEAR(decoded.yResolution, c.y, c.y * 1e-6);
    EXPECT_EQ(decoded.resolutionUnit, c.unit);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TiffResolutionTest,
    ::testing::Values(ResolutionCase{"MetersPerPixel", true, oneBandXResolution, oneBandYResolution, 3},
                      ResolutionCase{"InchesPerPixel", false, threeBandXResolution, threeBandYResolution, 2}),
    [](const auto& info) {
        return std::string(info.param.name);
    });

// An infinite resolution (XDIM 0) has no TIFF form: the tags are left out and the pixels still written.
TEST(TiffResolution, LeftOutWhenTheReaderAnswersInfinity) {
    TempDir dir;
    dir.write("flat.hdr", "NCOLS 2\nNROWS 2\nXDIM 0\nYDIM 1\nMAPUNITS METERS\n");
    std::string image = dir.write("flat.bil", Bytes{1, 2, 3, 4});
    std::string output = dir.path("flat.tif");
    ASSERT_EQ(runKaspot({"convert", image, output}).exitCode, 0);
    DecodedImage decoded = decodeTiff(output);
    ASSERT_EQ(decoded.error, "");
    EXPECT_FALSE(decoded.hasResolution);
    EXPECT_EQ(decoded.pixels, (Bytes{1, 2, 3, 4}));
}

TEST(Convert, ReplacesAnExistingOutputWhole) {
    TempDir dir;
    WrittenImage image = writeOneBand(dir, "relief", {});
    std::string output = dir.write("out.pgm", std::string(100000, 'x'));
    ASSERT_EQ(runKaspot({"convert", image.path, output}).exitCode, 0);
    EXPECT_EQ(decodeNetpbm(output).pixels, image.samples);
}

// The side files as the module finds them: a name in capitals finds its header and colour file in capitals
// (on every system), and an image whose header path passes 260 characters opens outside Windows.
struct SideFileCase {
    const char* name;
    std::function<WrittenImage(const TempDir&)> write;
    bool palette;  // one band with the test's colour file; else three bands, red, green, blue
};

// Renames the image and its side files to capitals, as a camera card or an old archive holds them.
WrittenImage inCapitals(const TempDir& dir, WrittenImage image, const std::string& base) {
    std::string upper = base;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return std::toupper(c);
    });
    for (const char* extension : {".bil", ".hdr", ".clr"}) {
        std::string from = dir.path(base + extension);
        std::string to = dir.path(upper + extension);
        std::transform(to.end() - 4, to.end(), to.end() - 4, [](unsigned char c) {
            return std::toupper(c);
        });
        std::rename(from.c_str(), to.c_str());
    }
    image.path = dir.path(upper + ".BIL");
    return image;
}

const std::string longFolder = std::string(120, 'a') + "/" + std::string(150, 'b');

const SideFileCase sideFileCases[] = {
    {"PaletteInCapitals",
     [](const TempDir& dir) {
         return inCapitals(dir, writeOneBand(dir, "relief", {}), "relief");
     },
     true},
    {"BlueFirstInCapitals",
     [](const TempDir& dir) {
         return inCapitals(dir, writeThreeBand(dir, "scene", 321), "scene");
     },
     false},
#if !defined(_WIN32)
    // Windows file calls stop at 260 characters; the module takes the native limit.
    {"HeaderPathPast260",
     [](const TempDir& dir) {
         return writeOneBand(dir, longFolder + "/relief", {});
     },
     true},
#endif
};

void PrintTo(const SideFileCase& c, std::ostream* out) { *out << c.name; }
class SideFileTest : public ::testing::TestWithParam<SideFileCase> {};

TEST_P(SideFileTest, ConvertsWithTheSideFilesTheModuleFinds) {
    const SideFileCase& c = GetParam();
    TempDir dir;
    WrittenImage image = c.write(dir);
    std::string output = dir.path(c.palette ? "out.png" : "out.ppm");
    RunResult run = runKaspot({"convert", image.path, output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    DecodedImage decoded = c.palette ? decodePng(output) : decodeNetpbm(output);
    ASSERT_EQ(decoded.error, "");
    if (c.palette) {
        expectPalette(decoded, true, 1);
    }
    EXPECT_EQ(decoded.pixels, image.samples);
}

INSTANTIATE_TEST_SUITE_P(SideFiles, SideFileTest, ::testing::ValuesIn(sideFileCases), [](const auto& info) {
    return std::string(info.param.name);
});

#if defined(_WIN32)
// Windows paths as a user types them: backslashes only, a folder and a name with dots, an extension in capitals;
// the side files are found beside the image all the same.
TEST(WindowsPaths, BackslashesAndDotsFindTheSideFiles) {
    TempDir dir;
    WrittenImage image = writeOneBand(dir, "maps.old/scene.east", {});
    auto withBackslashes = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    std::string output = withBackslashes(dir.path("maps.old/SCENE.PNG"));
    RunResult run = runKaspot({"convert", withBackslashes(image.path), output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    DecodedImage decoded = decodePng(output);
    ASSERT_EQ(decoded.error, "");
    expectPalette(decoded, true, 1);
    EXPECT_EQ(decoded.pixels, image.samples);
}
#endif

}  // namespace
}  // namespace kaspot::testing
