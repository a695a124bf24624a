// Samples other than unsigned bytes: 16-bit values kept (unsigned or signed, in either byte order), signed bytes,
// sub-byte samples as palette indices, and the stretch to 8-bit greys; each output decoded and compared with
// samples computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "encode/output_format.h"
#include "kaspot/support/decoders.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"
#include "system/exit_error.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

constexpr std::uint32_t width = 5;
constexpr std::uint32_t height = 3;

enum class Order { big, little };

// One band (or three) of width x height samples, written as a header of bits bits declares them.
struct SampleImage {
    const char* name;
    std::uint32_t bits;
    Order order;
    std::string headerKeys;            // beyond NCOLS, NROWS, NBITS, NBANDS and TOTALROWBYTES
    std::vector<std::int32_t> values;  // row by row, band by band within a row
    bool colourTable = false;
    std::uint32_t bands = 1;
};

std::uint32_t rowSamples(const SampleImage& image) { return width * image.bands; }
std::uint32_t rowBytes(const SampleImage& image) { return (rowSamples(image) * image.bits + 7) / 8; }

// The file's bytes: 16-bit samples in order, smaller ones packed high bits first, every row filled up to a byte.
Bytes encode(const SampleImage& image) {
    Bytes bytes(std::size_t{rowBytes(image)} * height, 0);
    for (std::uint32_t row = 0; row < height; ++row) {
        std::uint8_t* out = bytes.data() + std::size_t{row} * rowBytes(image);
        for (std::uint32_t column = 0; column < rowSamples(image); ++column) {
            auto code =
                static_cast<std::uint32_t>(image.values[row * rowSamples(image) + column]) & ((1u << image.bits) - 1);
            if (image.bits == 16) {
                bool big = image.order == Order::big;
                out[2 * column] = static_cast<std::uint8_t>(big ? code >> 8 : code);
                out[2 * column + 1] = static_cast<std::uint8_t>(big ? code : code >> 8);
            } else {
                std::uint32_t bit = column * image.bits;
                out[bit / 8] |= static_cast<std::uint8_t>(code << (8 - image.bits - bit % 8));
            }
        }
    }
    return bytes;
}

std::string write(const TempDir& dir, const SampleImage& image) {
    dir.write("image.hdr", "NCOLS " + std::to_string(width) + "\nNROWS " + std::to_string(height) + "\nNBITS " +
                               std::to_string(image.bits) + "\nNBANDS " + std::to_string(image.bands) +
                               "\nTOTALROWBYTES " + std::to_string(rowBytes(image)) + "\n" + image.headerKeys);
    if (image.colourTable) {
        dir.write("image.clr", tableText());
    }
    return dir.write("image.bil", encode(image));
}

const std::vector<std::int32_t> unsignedValues = {0,    1,     255,   256,   4095, 40000, 65535, 65534,
                                                  1000, 12345, 32767, 32768, 7,    60000, 2};
const std::vector<std::int32_t> signedValues = {-9999, -32768, -1,  0,     1,   32767, -9999, 250,
                                                -250,  1000,   -12, 30000, 400, -9999, 5};
const std::vector<std::int32_t> signedBytes = {-128, -1, 0, 1, 127, -128, 100, -100, 5, -5, 64, -64, 2, -2, -127};

std::vector<std::int32_t> cycle(std::uint32_t bits) {
    std::vector<std::int32_t> values;
    for (std::uint32_t at = 0; at < width * height; ++at) {
        values.push_back(static_cast<std::int32_t>((at * 7 + 3) % (1u << bits)));
    }
    return values;
}

const std::vector<SampleImage> images = {
    {"Unsigned16BigEndian", 16, Order::big, "", unsignedValues},
    {"Unsigned16ByteOrderM", 16, Order::big, "BYTEORDER M\n", unsignedValues},
    {"Unsigned16LittleEndian", 16, Order::little, "BYTEORDER I\n", unsignedValues},
    {"Signed16WithNoData", 16, Order::little, "BYTEORDER L\nPIXELTYPE SIGNEDINT\nNODATA -9999\n", signedValues},
    {"Signed16BigEndian", 16, Order::big, "PIXELTYPE SIGNEDINT\n", signedValues},
    {"SignedByNegativeNoData", 16, Order::big, "NODATA_VALUE -9999\n", signedValues},
    {"OneBit", 1, Order::big, "", cycle(1)},
    {"TwoBits", 2, Order::big, "", cycle(2)},
    {"FourBits", 4, Order::big, "", cycle(4)},
    {"FourBitsWithColourTable", 4, Order::big, "", cycle(4), true},
    {"EightBits", 8, Order::big, "", cycle(8)},
    {"Signed8WithNoData", 8, Order::big, "PIXELTYPE SIGNEDINT\nNODATA -128\n", signedBytes},
    // A colour table indexes the stored codes: its colours stand whatever their sign.
    {"Signed8WithColourTable", 8, Order::big, "PIXELTYPE signedint\n", signedBytes, true},
    // GDAL 3.6's reader marks bytes signed for the whole word SIGNEDINT alone; a negative no-data value signs
    // 16-bit samples only.
    {"Signed8ByItsInitialIsUnsigned", 8, Order::big, "PIXELTYPE SIGNED\n", cycle(8)},
    {"EightBitsNegativeNoDataIsUnsigned", 8, Order::big, "NODATA_VALUE -1\n", cycle(8)},
};

// The name by value, so that GCC 14 does not take the image answered for a reference into a temporary name.
const SampleImage& named(std::string_view name) {
    return *std::find_if(images.begin(), images.end(), [name](const SampleImage& image) {
        return image.name == name;
    });
}

// Signed bytes from -128 up in three bands, red, green and blue in each row.
std::vector<std::int32_t> threeBandValues() {
    std::vector<std::int32_t> values;
    for (int at = 0; at < int{width * height * 3}; ++at) {
        values.push_back(at * 17 % 256 - 128);
    }
    return values;
}
const SampleImage threeSignedBands = {"ThreeSignedBands", 8,     Order::big, "PIXELTYPE SIGNEDINT\n",
                                      threeBandValues(),  false, 3};

bool isSigned(const SampleImage& image) {
    if (image.bits == 8) {
        return image.headerKeys.find("PIXELTYPE SIGNEDINT") != std::string::npos ||
               image.headerKeys.find("PIXELTYPE signedint") != std::string::npos;
    }
    return image.headerKeys.find("SIGNEDINT") != std::string::npos ||
           image.headerKeys.find("NODATA_VALUE -") != std::string::npos;
}

// PNG and PGM have no sign: a signed image goes to TIFF alone, but for a palette image's colours in PNG.
bool refused(const SampleImage& image, OutputFormat format) {
    return isSigned(image) && format != OutputFormat::tiff && !(image.colourTable && format == OutputFormat::png);
}

// The grey a sub-byte index stands for without a colour table: spread so that the top value is white.
std::uint8_t spreadGrey(std::int32_t value, std::uint32_t bits) {
    return static_cast<std::uint8_t>(value * 255 / ((1 << bits) - 1));
}

void expectSamples(const DecodedImage& decoded, const SampleImage& image, OutputFormat format) {
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.samples, 1u);
    if (image.bits == 16) {
        EXPECT_EQ(decoded.bitDepth, 16u);
        EXPECT_EQ(decoded.signedSamples, isSigned(image));
        EXPECT_EQ(decoded.wideSamples, image.values);
        return;
    }
    EXPECT_EQ(decoded.bitDepth, 8u);
    EXPECT_EQ(decoded.signedSamples, isSigned(image) && format == OutputFormat::tiff);
    // Signed bytes as their codes, two's complement.
    Bytes codes;
    for (std::int32_t value : image.values) {
        codes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    EXPECT_EQ(Bytes(decoded.pixels), codes) << "the stored values";
    if (format == OutputFormat::pgm || (image.bits == 8 && !image.colourTable)) {
        EXPECT_FALSE(decoded.hasPalette);
        return;
    }
    // Sub-byte samples and those of a colour table are indices: into the table, or into spread greys.
    ASSERT_TRUE(decoded.hasPalette);
    std::uint16_t scale = format == OutputFormat::tiff ? 257 : 1;
    for (int index = 0; index < (1 << image.bits); ++index) {
        Rgb expected = image.colourTable ? tableColour(index)
                                         : Rgb{spreadGrey(index, image.bits), spreadGrey(index, image.bits),
                                               spreadGrey(index, image.bits)};
        EXPECT_EQ(decoded.palette[3 * index], expected.red * scale) << "entry " << index;
        EXPECT_EQ(decoded.palette[3 * index + 1], expected.green * scale) << "entry " << index;
        EXPECT_EQ(decoded.palette[3 * index + 2], expected.blue * scale) << "entry " << index;
    }
}

DecodedImage decode(const std::string& path, OutputFormat format) {
    switch (format) {
        case OutputFormat::png:
            return decodePng(path);
        case OutputFormat::tiff:
            return decodeTiff(path);
        default:
            return decodeNetpbm(path);
    }
}

struct FormatCase {
    OutputFormat format;
    const char* extension;
};
const FormatCase formats[] = {{OutputFormat::png, "png"},
                              {OutputFormat::tiff, "tif"},
                              {OutputFormat::pgm, "pgm"},
                              {OutputFormat::tiff, "tif --uncompressed"}};

class SampleTest : public ::testing::TestWithParam<SampleImage> {};
void PrintTo(const SampleImage& image, std::ostream* out) { *out << image.name; }

TEST_P(SampleTest, EveryFormatKeepsTheValuesOrRefusesSignedOnes) {
    const SampleImage& image = GetParam();
    for (const FormatCase& format : formats) {
        SCOPED_TRACE(format.extension);
        TempDir dir;
        std::string extension = format.extension;
        bool uncompressed = extension.find("--uncompressed") != std::string::npos;
        std::string output = dir.path(std::string("out.") + extension.substr(0, 3));
        std::vector<std::string> arguments = {"convert", write(dir, image), output};
        if (uncompressed) {
            arguments.insert(arguments.begin() + 1, "--uncompressed");
        }
        RunResult run = runKaspot(arguments);
        if (refused(image, format.format)) {
            expectOneLineFailure(run, exitUnsupported, "signed " + std::to_string(image.bits) + "-bit samples");
            EXPECT_FALSE(exists(output));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectSamples(decode(output, format.format), image, format.format);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTest, ::testing::ValuesIn(images), [](const auto& info) {
    return std::string(info.param.name);
});

// The grey --stretch gives value over low to high, as the help says.
std::uint8_t stretched(std::int32_t value, double low, double high) {
    double grey = std::round((value - low) * 255.0 / (high - low));
    return static_cast<std::uint8_t>(std::clamp(grey, 0.0, 255.0));
}

struct StretchCase {
    const char* name;
    SampleImage image;
    std::string option;
    double low;  // the range the option means, here or as the image's own without no-data
    double high;
    std::int32_t noData;  // written as 0; outside the values when the image has none
};

std::vector<StretchCase> stretchCases() {
    std::vector<std::int32_t> withoutNoData;
    std::copy_if(signedValues.begin(), signedValues.end(), std::back_inserter(withoutNoData), [](std::int32_t v) {
        return v != -9999;
    });
    auto [lowest, highest] = std::minmax_element(withoutNoData.begin(), withoutNoData.end());
    return {
        {"GivenRangeClamps", images[0], "--stretch=256,40000", 256, 40000, -1},
        {"GivenNegativeRange", images[3], "--stretch=-300,1000.5", -300, 1000.5, -9999},
        {"OwnRangeWithoutNoData", images[3], "--stretch", double(*lowest), double(*highest), -9999},
        {"OwnRangeOfFourBits", images[8], "--stretch", 0, 15, -1},
        // -128 is the no-data value: the own range is that of the others.
        {"OwnRangeOfSignedBytes", named("Signed8WithNoData"), "--stretch", -127, 127, -128},
        {"GivenRangeOfSignedBytes", named("Signed8WithNoData"), "--stretch=-100,100", -100, 100, -128},
    };
}

class StretchTest : public ::testing::TestWithParam<StretchCase> {};
void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.name; }

TEST_P(StretchTest, MapsTheRangeToGreys) {
    const StretchCase& c = GetParam();
    for (const char* extension : {"pgm", "png"}) {
        TempDir dir;
        std::string output = dir.path(std::string("out.") + extension);
        RunResult run = runKaspot({"convert", c.option, write(dir, c.image), output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        DecodedImage decoded = std::string(extension) == "pgm" ? decodeNetpbm(output) : decodePng(output);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.bitDepth, 8u);
        Bytes expected;
        for (std::int32_t value : c.image.values) {
            expected.push_back(value == c.noData ? 0 : stretched(value, c.low, c.high));
        }
        EXPECT_EQ(decoded.pixels, expected) << extension;
    }
}

INSTANTIATE_TEST_SUITE_P(Stretch, StretchTest, ::testing::ValuesIn(stretchCases()), [](const auto& info) {
    return std::string(info.param.name);
});

// A colour table's colours are by stored code, so a signed palette image keeps them in PPM as in PNG.
TEST(SignedPalette, KeepsItsColoursByStoredCodeInPpm) {
    TempDir dir;
    const SampleImage& image = named("Signed8WithColourTable");
    std::string output = dir.path("out.ppm");
    RunResult run = runKaspot({"convert", write(dir, image), output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    DecodedImage decoded = decodeNetpbm(output);
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.pixels.size(), image.values.size() * 3);
    for (std::size_t at = 0; at < image.values.size(); ++at) {
        Rgb want = tableColour(image.values[at] & 0xFF);
        EXPECT_EQ(Bytes(decoded.pixels.begin() + 3 * at, decoded.pixels.begin() + 3 * at + 3),
                  (Bytes{want.red, want.green, want.blue}))
            << "value " << image.values[at];
    }
}

struct RefusalCase {
    const char* name;
    SampleImage image;
    std::vector<std::string> options;
    const char* extension;
    int exitCode;
    const char* message;
};

const RefusalCase refusalCases[] = {
    {"SixteenBitsToPpm", images[0], {}, "ppm", exitUnsupported, "16-bit samples, which PPM"},
    {"SignedToPpm", images[3], {}, "ppm", exitUnsupported, "signed 16-bit samples"},
    {"StretchOfAColourTable", images[9], {"--stretch"}, "png", exitUnsupported, "has a colour table"},
    {"SignedBytesToPpm", named("Signed8WithNoData"), {}, "ppm", exitUnsupported, "signed 8-bit samples"},
    {"SignedThreeBandsToPng", threeSignedBands, {}, "png", exitUnsupported, "signed 8-bit samples"},
    {"StretchOfThreeBands", threeSignedBands, {"--stretch"}, "tif", exitUnsupported, "has three"},
    {"SignedSubByte",
     {"SignedFourBits", 4, Order::big, "PIXELTYPE SIGNEDINT\n", cycle(4)},
     {},
     "tif",
     exitUnsupported,
     "signed samples of 4 bits"},
    {"NoDataNoNumber",
     {"Odd", 16, Order::big, "NODATA none\n", unsignedValues},
     {},
     "tif",
     exitUnsupported,
     "no plain number"},
    {"StretchRangeReversed", images[0], {"--stretch=10,5"}, "png", exitUsage, "MIN below MAX"},
    {"StretchRangeNotNumbers", images[0], {"--stretch=low,high"}, "png", exitUsage, "MIN below MAX"},
};

class SampleRefusalTest : public ::testing::TestWithParam<RefusalCase> {};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

TEST_P(SampleRefusalTest, SaysWhyAndWritesNothing) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    std::string output = dir.path(std::string("out.") + c.extension);
    std::vector<std::string> arguments = {"convert"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(write(dir, c.image));
    arguments.push_back(output);
    expectOneLineFailure(runKaspot(arguments), c.exitCode, c.message);
    EXPECT_FALSE(exists(output));
}

INSTANTIATE_TEST_SUITE_P(Refusals, SampleRefusalTest, ::testing::ValuesIn(refusalCases), [](const auto& info) {
    return std::string(info.param.name);
});

}  // namespace
}  // namespace kaspot::testing
