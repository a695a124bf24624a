// kaspot's compressed outputs on several threads: the same bytes whatever the thread count, on images cut into
// several pieces with a shorter last one, read back right by libpng, libtiff and, where it is installed, GDAL.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <cstdlib>
#include <fstream>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "kaspot/support/decoders.h"
#include "kaspot/support/geospot_images.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;
using kaspotrd::testing::underAddressSanitizer;

// kaspot cuts PNG rows into pieces of about 256 KiB and Deflate TIFF rows into strips of at most 8 KiB, handed to
// the workers in groups of at most 64 KiB; these shapes make several of each, with a shorter last one, or rows
// longer than a piece.
struct ShapeCase {
    const char* name;
    std::uint32_t bands;
    std::uint32_t width;
    std::uint32_t height;
};

const ShapeCase shapeCases[] = {
    {"ThreeBandsFourPieces", 3, 1001, 300},       // rows of 3,003 bytes: pieces of 87 rows, strips of 2
    {"OneBandThreePieces", 1, 777, 1000},         // rows of 777 bytes: pieces of 336 rows, strips of 10
    {"OneBandShortLastStrip", 1, 777, 1005},      // groups of 8 strips, the last of 4 and one of 5 rows
    {"ThreeBandsRowsBeyondAPiece", 3, 90001, 5},  // a piece or strip a row, the dictionary from one row
    {"SmallerThanAPiece", 3, 33, 17},
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

// GDAL's converter, when it is installed: its reading of kaspot's output written as Netpbm, the pixels as the
// file holds them (palette indices for a palette image).
bool gdalInstalled() {
#if defined(_WIN32)
    return false;
#else
    return std::system("command -v gdal_translate >/dev/null 2>&1") == 0;
#endif
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

DecodedImage readWithGdal(const std::string& path, const std::string& netpbm) {
    std::string command = "gdal_translate -q -of PNM " + quoted(path) + " " + quoted(netpbm) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        DecodedImage failed;
        failed.error = "GDAL cannot read " + path;
        return failed;
    }
    return decodeNetpbm(netpbm);
}

void expectPixels(const DecodedImage& decoded, const WrittenImage& image, const std::string& reader) {
    ASSERT_EQ(decoded.error, "") << reader;
    EXPECT_EQ(decoded.width, image.width) << reader;
    EXPECT_EQ(decoded.height, image.height) << reader;
    EXPECT_TRUE(decoded.pixels == image.samples) << reader << " reads other pixels";
}

class ThreadsTest : public ::testing::TestWithParam<std::tuple<ShapeCase, const char*>> {};

TEST_P(ThreadsTest, SameBytesForOneTwoAndManyThreadsReadBackRight) {
    const auto& [shape, extension] = GetParam();
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "scene", shape.bands, shape.width, shape.height);
    std::string format = extension;
    Bytes reference;
    for (const char* threads : {"1", "2", "16"}) {
        std::string output = dir.path(std::string("out-") + threads + "." + format);
        RunResult run = runKaspot({"convert", "--threads", threads, image.path, output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Bytes written = readBytes(output);
        if (reference.empty()) {
            reference = written;
        } else {
            EXPECT_TRUE(written == reference) << threads << " threads wrote other bytes than one";
        }
    }
    std::string output = dir.path("out-16." + format);
    expectPixels(format == "png" ? decodePng(output) : decodeTiff(output), image,
                 format == "png" ? "libpng" : "libtiff");
    if (gdalInstalled()) {
        expectPixels(readWithGdal(output, dir.path("gdal.pnm")), image, "GDAL");
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ThreadsTest,
                         ::testing::Combine(::testing::ValuesIn(shapeCases), ::testing::Values("png", "tif")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// Images converted side by side share the processors; each output is still the bytes of a conversion alone.
TEST(Batch, ImagesSideBySideWriteWhatEachWritesAlone) {
    TempDir dir;
    WrittenImage first = writeSmoothNoisy(dir, "first", 3, 1001, 300);
    WrittenImage second = writeSmoothNoisy(dir, "second", 1, 777, 1000);
    dir.write("out/placeholder", "x");
    for (const char* format : {"png", "tif"}) {
        RunResult batch = runKaspot({"convert", "--to", format, first.path, second.path, dir.path("out")});
        ASSERT_EQ(batch.exitCode, 0) << batch.err;
        for (const char* base : {"first", "second"}) {
            std::string alone = dir.path(std::string(base) + "-alone." + format);
            ASSERT_EQ(runKaspot({"convert", "--threads", "1", dir.path(std::string(base) + ".bil"), alone}).exitCode,
                      0);
            EXPECT_TRUE(readBytes(dir.path(std::string("out/") + base + "." + format)) == readBytes(alone))
                << base << "." << format;
        }
    }
}

TEST(Gdal, InstalledWhereTheTestsReadOutputsBackWithIt) {
    if (!gdalInstalled()) {
        GTEST_SKIP() << "gdal_translate is not installed (Debian: gdal-bin; scripts/install-deps.sh gdal): kaspot's "
                        "outputs are read back with libpng and libtiff only";
    }
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "scene", 3, 40, 30);
    ASSERT_EQ(runKaspot({"convert", image.path, dir.path("out.png")}).exitCode, 0);
    expectPixels(readWithGdal(dir.path("out.png"), dir.path("gdal.pnm")), image, "GDAL");
}

// Writes one-band pixels as libpng does by itself, as a palette image (the grey ramp): one zlib stream, no
// filter (libpng's default for palettes), its default level.
bool writeWithLibpng(std::FILE* file, std::uint32_t width, std::uint32_t height, const Bytes& indices) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_color grey[256];
    for (int level = 0; level < 256; ++level) {
        auto value = static_cast<png_byte>(level);
        grey[level] = png_color{value, value, value};
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, grey, 256);
    png_write_info(png, info);
    for (std::uint32_t row = 0; row < height; ++row) {
        png_write_row(png, indices.data() + std::size_t{row} * width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Each piece starts with the 32 KiB before it as its dictionary, so that cutting the stream costs almost
// nothing. The rows here are two rows of random bytes in turn, which no filter flattens: every row from the
// third on filters to the same bytes as the one two above it, and a piece starting afresh would store its first
// two rows whole, 777 bytes each. libpng's single unfiltered stream stores two rows whole, kaspot's filtered one
// three; its three pieces cost less than one row more on top.
TEST(Png, PiecesReferBackAcrossTheirBoundaries) {
    TempDir dir;
    constexpr std::uint32_t width = 777;
    constexpr std::uint32_t height = 1000;  // pieces of 336 rows
    Bytes pair(2 * width);
    std::uint32_t state = 7;
    for (std::uint8_t& value : pair) {
        state = state * 1103515245u + 12345u;
        value = static_cast<std::uint8_t>(state >> 24);
    }
    Bytes indices;
    for (std::uint32_t at = 0; at < height; at += 2) {
        indices.insert(indices.end(), pair.begin(), pair.end());
    }
    dir.write("repeated.hdr", "NCOLS 777\nNROWS 1000\n");
    std::string image = dir.write("repeated.bil", indices);
    ASSERT_EQ(runKaspot({"convert", image, dir.path("kaspot.png")}).exitCode, 0);
    std::FILE* file = std::fopen(dir.path("libpng.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    bool written = writeWithLibpng(file, width, height, indices);
    ASSERT_EQ(std::fclose(file), 0);
    ASSERT_TRUE(written);
    std::size_t kaspotBytes = readBytes(dir.path("kaspot.png")).size();
    std::size_t libpngBytes = readBytes(dir.path("libpng.png")).size();
    EXPECT_LT(kaspotBytes, libpngBytes + 2 * width) << "kaspot " << kaspotBytes << " bytes, libpng " << libpngBytes;
    EXPECT_EQ(decodePng(dir.path("kaspot.png")).pixels, indices);
}

// Deflate TIFF as kaspot writes it: strips of as many whole rows as fit in 8 KiB, with the horizontal predictor
// in every form: RGB, grey levels, and palette indices (whose colour tables mostly follow the values' order).
TEST(DeflateTiff, StripsOfEightKibibytesAndThePredictorInEveryForm) {
    TempDir dir;
    WrittenImage rgb = writeSmoothNoisy(dir, "rgb", 3, 1001, 300);
    WrittenImage grey = writeSmoothNoisy(dir, "grey", 1, 777, 1000);
    WrittenImage indices = writeOneBand(dir, "indices", {});
    for (const WrittenImage* image : {&rgb, &grey, &indices}) {
        ASSERT_EQ(runKaspot({"convert", image->path, image->path + ".tif"}).exitCode, 0);
    }
    DecodedImage rgbTiff = decodeTiff(rgb.path + ".tif");
    DecodedImage greyTiff = decodeTiff(grey.path + ".tif");
    DecodedImage indexTiff = decodeTiff(indices.path + ".tif");
    EXPECT_EQ(rgbTiff.compression, 8);
    EXPECT_EQ(rgbTiff.predictor, 2);
    EXPECT_EQ(rgbTiff.rowsPerStrip, 2u) << "8,192 bytes hold two rows of 3,003";
    EXPECT_EQ(rgbTiff.strips, 150u);
    EXPECT_TRUE(greyTiff.grey);
    EXPECT_EQ(greyTiff.compression, 8);
    EXPECT_EQ(greyTiff.predictor, 2);
    EXPECT_EQ(greyTiff.rowsPerStrip, 10u);
    EXPECT_EQ(greyTiff.strips, 100u);
    expectPixels(greyTiff, grey, "libtiff");
    EXPECT_TRUE(indexTiff.hasPalette);
    EXPECT_EQ(indexTiff.predictor, 2);
    EXPECT_EQ(indexTiff.pixels, indices.samples);
}

// Uncompressed rows are gathered in blocks of about 1 MiB (349 rows of 3,003 bytes), each written at once onto
// the end of its strip; a strip holds eight blocks, 2,792 rows, and the last strip the rest.
TEST(UncompressedTiff, StripsOfEightBlocksOfAMebibyte) {
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "rgb", 3, 1001, 3000);
    ASSERT_EQ(runKaspot({"convert", "--uncompressed", image.path, dir.path("rgb.tif")}).exitCode, 0);
    DecodedImage tiff = decodeTiff(dir.path("rgb.tif"));
    EXPECT_EQ(tiff.compression, 1);
    EXPECT_EQ(tiff.rowsPerStrip, 2792u);
    EXPECT_EQ(tiff.strips, 2u);
    expectPixels(tiff, image, "libtiff");
}

// The level named in the zlib header of a PNG's first IDAT chunk (0 fastest to 3 smallest).
int pngLevelFlags(const Bytes& png) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::size_t length =
            std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
            return png[at + 9] >> 6;
        }
        at += length + 12;
    }
    return -1;
}

struct LevelCase {
    const char* name;
    std::vector<std::string> options;
    int pngLevelFlags;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

class LevelTest : public ::testing::TestWithParam<LevelCase> {};

// Each level gives the same pixels; the zlib header names the level's class as zlib itself would.
TEST_P(LevelTest, SamePixelsTheLevelInTheHeader) {
    const LevelCase& c = GetParam();
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "scene", 3, 500, 200);
    for (const char* format : {"png", "tif"}) {
        std::vector<std::string> arguments{"convert"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::string output = dir.path(std::string("out.") + format);
        arguments.insert(arguments.end(), {image.path, output});
        RunResult run = runKaspot(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectPixels(format == std::string("png") ? decodePng(output) : decodeTiff(output), image, format);
    }
    EXPECT_EQ(pngLevelFlags(readBytes(dir.path("out.png"))), c.pngLevelFlags);
}

INSTANTIATE_TEST_SUITE_P(Options, LevelTest,
                         ::testing::Values(LevelCase{"Default", {}, 2}, LevelCase{"Fast", {"--fast"}, 0},
                                           LevelCase{"Best", {"--best"}, 3}, LevelCase{"Level3", {"--level", "3"}, 1},
                                           LevelCase{"Level7Attached", {"--level=7"}, 3},
                                           LevelCase{"LastOneCounts", {"--best", "--level", "6"}, 2}),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

// A higher level is worth its time: on a scene with noise, --best writes smaller files than --fast.
TEST(Levels, BestSmallerThanFast) {
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "scene", 3, 500, 200);
    for (const char* format : {"png", "tif"}) {
        std::string fast = dir.path(std::string("fast.") + format);
        std::string best = dir.path(std::string("best.") + format);
        ASSERT_EQ(runKaspot({"convert", "--fast", image.path, fast}).exitCode, 0);
        ASSERT_EQ(runKaspot({"convert", "--best", image.path, best}).exitCode, 0);
        EXPECT_LT(readBytes(best).size(), readBytes(fast).size()) << format;
    }
}

#if !defined(_WIN32)
// The high-water mark of a process's resident memory in MiB, as the system reports it for its running program
// (a count that starts afresh at exec, unlike the peak that wait reports, which includes the forked copy).
double highWaterMebibytes(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

// kaspot's peak resident memory in MiB, the last reading taken while it ran (the first ones may come from the
// forked copy before exec; a zombie has none), or -1 when it failed.
double peakMebibytes(const std::vector<std::string>& arguments) {
    pid_t child = startKaspot(arguments);
    double peak = 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        double reading = highWaterMebibytes(child);
        peak = reading > 0 ? reading : peak;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return succeeded ? peak : -1;
}

// Rows are streamed on every thread: converting an image of 54 MB takes far less memory than the image holds.
TEST(Memory, BoundedByTheRowsInFlightNotByTheImage) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make the resident set meaningless here";
    }
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "tall", 3, 3000, 6000);
    double imageMebibytes = static_cast<double>(image.samples.size()) / (1024 * 1024);
    image.samples = {};
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"--fast", "out.png"}, {"--fast", "out.tif"}, {"--uncompressed", "out.tif"}}) {
        double peak = peakMebibytes({"convert", "--threads", "4", options[0], image.path, dir.path(options[1])});
        EXPECT_GT(peak, 0) << options[0] << " " << options[1] << " failed";
        EXPECT_LT(peak, imageMebibytes / 2) << options[0] << " " << options[1];
    }
}

// kaspot run with its address space limited to limitBytes, standard error kept: its exit code and what it said.
RunResult runWithAddressSpace(const std::vector<std::string>& arguments, rlim_t limitBytes) {
    return runKaspotReadingErrors(arguments, [&] {
        rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_AS, &limit);
    });
}

// The least address space, to a mebibyte, in which kaspot describes image: its libraries (which differ from
// one system to the next), the module, and the reader's open with its band buffers.
rlim_t addressSpaceToDescribe(const std::string& image) {
    rlim_t enough = rlim_t{1} << 30;
    rlim_t tooLittle = rlim_t{8} << 20;
    if (runWithAddressSpace({"info", image}, enough).exitCode != 0) {
        return 0;
    }
    while (enough - tooLittle > (rlim_t{1} << 20)) {
        rlim_t middle = tooLittle + (enough - tooLittle) / 2;
        (runWithAddressSpace({"info", image}, middle).exitCode == 0 ? enough : tooLittle) = middle;
    }
    return enough;
}

// Out of memory with eight threads asked for (some of which the limit does not let start, and whose buffers
// it does not let grow): kaspot's exit code for it, its one line, and nothing left behind. Rows of 3 MB make
// every piece and strip a row, so that the pieces and strips in flight need more than the limit, which leaves
// room for what kaspot needs to describe the image and for its own row buffer.
TEST(Memory, RunningOutEndsTheConversionWithItsExitCodeAndNothingLeft) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit allows";
    }
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "wide", 3, 1'000'000, 8);
    const rlim_t describing = addressSpaceToDescribe(image.path);
    ASSERT_GT(describing, rlim_t{0}) << "kaspot cannot describe the image even in 1 GiB";
    std::vector<std::string> before = listDirectory(dir.path(""));
    for (const char* output : {"out.png", "out.tif"}) {
        RunResult run = runWithAddressSpace({"convert", "--threads", "8", image.path, dir.path(output)},
                                            describing + (rlim_t{8} << 20));
        expectOneLineFailure(run, 1, "out of memory");
        EXPECT_EQ(listDirectory(dir.path("")), before) << output;
    }
}

#endif

}  // namespace
}  // namespace kaspot::testing
