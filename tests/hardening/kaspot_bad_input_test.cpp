// kaspot under bad input: malformed headers, empty files, truncated images and outputs that cannot be written.
// Each run gives one line on standard error and its documented exit code, writes no output, not even in part,
// and leaves every input byte for byte as it was (checksums before and after).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// FNV-1a over a file's bytes.
std::uint64_t checksum(const Bytes& bytes) {
    // An empty file hashes to this starting value, so it still has a checksum of its own to
    // compare.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) {
        // The byte is mixed in before the multiplication, which is the 1a order. The product wraps
        // modulo 2^64, as unsigned arithmetic defines.
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

// Every file under the directory by name, with its checksum; directories and links by their snapshot entry.
std::map<std::string, std::uint64_t> checksums(const TempDir& dir) {
    // Keyed by name, so comparing two of these maps shows an added or removed file as well as a
    // changed one.
    std::map<std::string, std::uint64_t> sums;
    for (const auto& [name, bytes] : snapshot(dir.path(""))) {
        sums[name] = checksum(bytes);
    }
    return sums;
}

// Header and image share the base name, which is how the header is found for the image. Answers
// the path of the .bil file.
std::string writeImage(const TempDir& dir, const std::string& base, const std::string& header, const Bytes& image) {
    dir.write(base + ".hdr", header);
    return dir.write(base + ".bil", image);
}

struct BadInput {
    const char* name;
    // Writes the case's files and answers kaspot's arguments.
    std::function<std::vector<std::string>(const TempDir&)> prepare;
    int exitCode;
    const char* message;  // a part of the one line
};

// The output path must stay last: the test takes arguments.back() as the file that must not exist
// after the run.
std::vector<std::string> convert(const std::string& image, const std::string& output) {
    return {"convert", "--no-progress", image, output};
}

// The codes run by stage: 5 when header and image do not fit, 6 when the open is refused, 7 for an
// image without pixels, 9 for an output that cannot be written.
const BadInput badInputs[] = {
    {"BinaryGarbageHeader",
     [](const TempDir& dir) {
         // Built from a list of characters so that the zero byte stays inside the string; a plain
         // literal would end there.
         std::string garbage = {'\x7f', 'E', 'L', 'F', '\0', '\x01', '\xff', '\n', '\x80', 'N', 'C'};
         return convert(writeImage(dir, "garbage", garbage, Bytes(20, 1)), dir.path("out.png"));
     },
     5, "garbage.hdr"},
    {"ZeroByteHidesNrows",
     [](const TempDir& dir) {
         // The 20 image bytes fit 4 x 5, so the pair would match if NROWS were read from behind
         // the zero byte.
         std::string header = std::string("NCOLS 4\n") + '\0' + "NROWS 5\n";
         return convert(writeImage(dir, "hidden", header, Bytes(20, 1)), dir.path("out.tif"));
     },
     5, "hidden.hdr"},
    {"HeaderOverOneMebibyte",
     [](const TempDir& dir) {
         // 16 bytes of keys and 2^20 line ends make a header 16 bytes over one mebibyte. Its
         // values fit the 20 image bytes, so the length is the one thing wrong.
         std::string header = "NCOLS 4\nNROWS 5\n" + std::string(1u << 20, '\n');
         return convert(writeImage(dir, "big", header, Bytes(20, 1)), dir.path("out.png"));
     },
     5, "big.hdr"},
    {"RowLongerThanAnyRow",
     [](const TempDir& dir) {
         // With TOTALROWBYTES 0 the one row takes no bytes, so the empty image passes the length
         // check and the failure comes at the open.
         return convert(writeImage(dir, "wide", "NCOLS -4\nNROWS 1\nNBANDS 3\nBANDROWBYTES 0\nTOTALROWBYTES 0\n", {}),
                        dir.path("out.png"));
     },
     6, "refused to open"},
    {"KeysWithoutValues",
     [](const TempDir& dir) {
         // Both sizes come out as 0, which the empty image matches, so this ends with code 7 and
         // not with 5.
         return convert(writeImage(dir, "bare", "NCOLS\nNROWS\n", {}), dir.path("out.png"));
     },
     7, "has no pixels (0 x 0)"},
    {"NoRows",
     [](const TempDir& dir) {
         return convert(writeImage(dir, "flat", "NCOLS 4\nNROWS 0\n", {}), dir.path("out.tif"));
     },
     7, "has no pixels (4 x 0)"},
    {"EmptyHeaderAndImage",
     [](const TempDir& dir) {
         return convert(writeImage(dir, "empty", "", {}), dir.path("out.png"));
     },
     5, "empty.hdr"},
    {"EmptyImage",
     [](const TempDir& dir) {
         return convert(writeImage(dir, "nothing", "NCOLS 4\nNROWS 5\n", {}), dir.path("out.pgm"));
     },
     5, "does not describe a file of 0 bytes"},
    {"TruncatedImage",
     [](const TempDir& dir) {
         // One byte short of the 20 that 4 x 5 describes.
         return convert(writeImage(dir, "cut", "NCOLS 4\nNROWS 5\n", Bytes(19, 3)), dir.path("out.png"));
     },
     5, "does not describe a file of 19 bytes"},
    {"OutputUnderARegularFile",
     [](const TempDir& dir) {
         // The image is good and a regular file stands where the output's directory should be, so
         // creating the output fails whatever rights the user has.
         dir.write("plain", "not a directory");
         return convert(writeImage(dir, "ok", "NCOLS 4\nNROWS 5\n", Bytes(20, 3)), dir.path("plain/out.png"));
     },
     9, "cannot write"},
    {"OutputOnAFileSystemThatTakesNoFiles",
     [](const TempDir& dir) {
         // This output lies outside the temporary directory, so the checksums cannot show it; the
         // exists check at the end of the test covers it.
         return convert(writeImage(dir, "ok", "NCOLS 4\nNROWS 5\n", Bytes(20, 3)), "/proc/kaspot-out.tif");
     },
     9, "cannot write"},
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }
class KaspotBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(KaspotBadInput, OneLineTheExitCodeNoOutputInputsUnchanged) {
    const BadInput& c = GetParam();
    TempDir dir;
    std::vector<std::string> arguments = c.prepare(dir);
    // Taken after prepare and before the run, so that the case's own files count as inputs.
    std::map<std::string, std::uint64_t> before = checksums(dir);

    RunResult run = runKaspot(arguments);
    expectOneLineFailure(run, c.exitCode, c.message);
    EXPECT_EQ(checksums(dir), before) << "an input changed, or an output appeared";
    EXPECT_FALSE(exists(arguments.back())) << "no output, not even in part";
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, KaspotBadInput, ::testing::ValuesIn(badInputs), [](const auto& info) {
    return std::string(info.param.name);
});

}  // namespace
}  // namespace kaspot::testing
