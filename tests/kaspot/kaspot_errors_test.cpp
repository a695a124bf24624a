// kaspot's failures, end to end: each gives its exit code and one line on standard error, leaves no output
// (not even a temporary file) and changes no input; the module is found in the documented order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <pty.h>
#include <unistd.h>
#endif

#include "kaspot/support/geospot_images.h"
#include "kaspot/support/json_value.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// One row of the failure table. The test calls prepare in a fresh directory, runs kaspot with the
// arguments it returns and compares the outcome with exitCode and message. The entries below fill
// the fields by position, so a new field belongs at the end, with a default.
struct ErrorCase {
    // Doubles as the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    // Writes what the case needs into the directory and answers kaspot's arguments.
    std::function<std::vector<std::string>(const TempDir&)> prepare;
    // Compared exactly, so a case also pins which check comes first when its input could fail
    // several.
    int exitCode;
    const char* message;                 // a part of the line on standard error
    const char* notOnWindows = nullptr;  // why the case cannot be made there
};

// Writes the default one-band image, 7 x 5 pixels, and answers its path. The window cases count on
// that size, and the link cases on relief.hdr and relief.clr lying beside the image.
std::string relief(const TempDir& dir) { return writeOneBand(dir, "relief", {}).path; }

#if defined(_WIN32)
// Takes its argument by value, so the caller's path keeps its forward slashes.
std::string withBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
#endif

// NROWS × TOTALROWBYTES wraps around 2^32 to one row's bytes: recognised, yet only row 0 is in the file.
std::string wrappedLength(const TempDir& dir) {
    // 268435457 is 2^28 + 1, and times 16 bytes a row that is 2^32 + 16, which leaves 16 in 32
    // bits. The 16 bytes written below therefore match the header, and reading fails only at row
    // 1.
    dir.write("wrap.hdr", "NCOLS 16\nNROWS 268435457\n");
    return dir.write("wrap.bil", Bytes(16, 7));
}

// Usage errors once each end to end, the command line's own and one of each command's options: the parser's
// every message is checked in option_parser_test.cpp.
const ErrorCase errorCases[] = {
    // Recognised by their size, yet the module would deliver them as band-interleaved integer samples.
    {"ConvertBandSequential",
     [](const TempDir& dir) {
         // 2 columns x 3 bands x 1 row make the 6 bytes written, so the size check passes and the
         // layout alone is at fault. With another length the case would end in exit 5.
         dir.write("bsq.hdr", "NCOLS 2\nNROWS 1\nNBANDS 3\nLAYOUT BSQ\n");
         return std::vector<std::string>{"convert", dir.write("bsq.bil", Bytes{1, 2, 3, 4, 5, 6}), dir.path("o.png")};
     },
     7, "LAYOUT BSQ lays its samples out otherwise than band-interleaved by line"},
    {"ConvertFloatSamples",
     [](const TempDir& dir) {
         // 2 samples of 4 bytes in one row make the 8 bytes written, so the sample type is the
         // only thing left to refuse.
         dir.write("dem.hdr", "NCOLS 2\nNROWS 1\nNBITS 32\nPIXELTYPE FLOAT\n");
         return std::vector<std::string>{"convert", dir.write("dem.bil", Bytes(8, 0)), dir.path("o.png")};
     },
     7, "PIXELTYPE FLOAT holds floating-point samples"},
    {"NoCommand",
     [](const TempDir&) {
         return std::vector<std::string>{};
     },
     2, "no command given"},
    {"UnknownCommand",
     [](const TempDir&) {
         return std::vector<std::string>{"show"};
     },
     2, "unknown command show"},
    {"InfoUnknownOption",
     [](const TempDir& dir) {
         // The image is a good one, so nothing but the option can cause the failure.
         return std::vector<std::string>{"info", "--colour", relief(dir)};
     },
     2, "unknown option --colour"},
    {"BatchIntoAMissingFolder",
     [](const TempDir& dir) {
         // The folder is never created, and kaspot must not create it either: the snapshots would
         // differ.
         return std::vector<std::string>{"convert", "--to", "png", relief(dir), dir.path("none")};
     },
     9, "it is not an existing folder"},
    {"BatchIntoAFile",
     [](const TempDir& dir) {
         // The target exists as a file, which the case writes before the first snapshot is taken.
         // Its single byte must survive the run.
         return std::vector<std::string>{"convert", "--to", "png", relief(dir), dir.write("taken.png", "x")};
     },
     9, "it is not an existing folder"},
    {"ConvertThreadsZero",
     [](const TempDir& dir) {
         // Zero lies just below the accepted range of 1 to 256.
         return std::vector<std::string>{"convert", "--threads=0", relief(dir), dir.path("out.png")};
     },
     2, "option --threads takes a whole number from 1 to 256, not '0'"},
    // A window past the image's right or bottom side names that side and the image's size; a usage error of
    // the option once end to end.
    {"WindowPastTheRightSide",
     [](const TempDir& dir) {
         // Left 3 plus width 5 gives right side 8, past the 7 columns. The rows, 0 to 2 of 5, fit,
         // so only the right side can be named.
         return std::vector<std::string>{"convert", "--window", "3,0,5,2", relief(dir), dir.path("out.png")};
     },
     7, "the window's right side, column 8, lies beyond"},
    {"WindowPastTheBottom",
     [](const TempDir& dir) {
         // Top 5 plus height 1 gives bottom side 6, past the 5 rows, while the columns fit. The
         // option's value is joined by an equals sign here and given as a separate argument in the
         // case above.
         return std::vector<std::string>{"convert", "--window=0,5,1,1", relief(dir), dir.path("out.png")};
     },
     7, "the window's bottom side, row 6, lies beyond"},
    {"WindowOfTheWholeImageSaysItsSize",
     [](const TempDir& dir) {
         // The window is one column wider than the image, 8 against 7; this case checks the part
         // of the message that gives the image's size.
         return std::vector<std::string>{"convert", "--window", "0,0,8,5", relief(dir), dir.path("out.tif")};
     },
     7, "relief.bil, which is 7 x 5 pixels"},
    {"SizeWithoutAWidth",
     [](const TempDir& dir) {
         return std::vector<std::string>{"convert", "--size", "x4", relief(dir), dir.path("out.png")};
     },
     2, "--size takes WIDTH or WIDTHxHEIGHT"},
    {"UnknownOutputFormat",
     [](const TempDir& dir) {
         return std::vector<std::string>{"convert", relief(dir), dir.path("out.jpg")};
     },
     2, "cannot tell the format of"},
    {"OneImageIntoAFolderWithoutTo",
     [](const TempDir& dir) {
         // Writing a file inside it makes the folder exist. Without the folder, the path would be
         // just an output name with no extension.
         dir.write("out/.keep", "");
         return std::vector<std::string>{"convert", relief(dir), dir.path("out")};
     },
     2, "out is a folder: give --to FORMAT to convert into it"},
    {"ModuleMissing",
     [](const TempDir& dir) {
         // A path with no file behind it: loading itself fails, unlike the next case, where the
         // file is found but refused for its kind.
         return std::vector<std::string>{"info", "--module", dir.path("none.so"), relief(dir)};
     },
     3, "cannot load module"},
    {"ModuleOfAnotherKind",
     [](const TempDir& dir) {
         // FAKE_MODULE_PATH has to be a string literal, since the compiler joins it to the
         // option's text.
         return std::vector<std::string>{"info", "--module=" FAKE_MODULE_PATH, relief(dir)};
     },
     3, "is not a KA Image File Reader module"},
    {"ImageMissing",
     [](const TempDir& dir) {
         return std::vector<std::string>{"info", dir.path("gone.bil")};
     },
     4, "cannot open image"},
    {"ImageIsADirectory",
     [](const TempDir& dir) {
         // Writing a file below folder.bil turns that name into a directory, so the path exists
         // but cannot be read as an image.
         dir.write("folder.bil/inside", "x");
         return std::vector<std::string>{"convert", dir.path("folder.bil"), dir.path("out.png")};
     },
     4, "is not a regular file"},
    {"HeaderMissing",
     [](const TempDir& dir) {
         // 35 bytes would suit a 7 x 5 image, but no bare.hdr is written, so nothing describes
         // them.
         return std::vector<std::string>{"convert", dir.write("bare.bil", Bytes(35, 1)), dir.path("out.png")};
     },
     5, "header "},
    {"HeaderForAnotherLength",
     [](const TempDir& dir) {
         // 5 rows of 7 bytes need 35 bytes and the file has 34. The message must show the whole
         // sum, so each of its terms is pinned.
         dir.write("short.hdr", "NCOLS 7\nNROWS 5\n");
         return std::vector<std::string>{"convert", dir.write("short.bil", Bytes(34, 1)), dir.path("out.tif")};
     },
     5, "does not describe a file of 34 bytes: NROWS 5 x TOTALROWBYTES 7 + SKIPBYTES 0 make 35 bytes"},
    {"HeaderOfThreeBandsWithASkipForAnotherLength",
     [](const TempDir& dir) {
         // A row takes 4 columns x 3 bands = 12 bytes; 3 rows and the skip make 3 x 12 + 10 = 46,
         // against 40 in the file.
         dir.write("skip.hdr", "NCOLS 4\nNROWS 3\nNBANDS 3\nSKIPBYTES 10\n");
         return std::vector<std::string>{"convert", dir.write("skip.bil", Bytes(40, 1)), dir.path("out.png")};
     },
     5, "does not describe a file of 40 bytes: NROWS 3 x TOTALROWBYTES 12 + SKIPBYTES 10 make 46 bytes"},
    // One row short of the length that wraps around to 16 bytes.
    {"HeaderWhoseLengthWrapsForAnotherLength",
     [](const TempDir& dir) {
         // The header is that of wrappedLength, but the file has 15 bytes instead of 16, so
         // recognition fails with exit 5 before any row is read.
         dir.write("wrap.hdr", "NCOLS 16\nNROWS 268435457\n");
         return std::vector<std::string>{"convert", dir.write("wrap.bil", Bytes(15, 7)), dir.path("out.png")};
     },
     5, "NROWS 268435457 x TOTALROWBYTES 16 + SKIPBYTES 0 make 16 bytes (counted modulo 2^32)"},
    {"BandOrderRefused",
     [](const TempDir& dir) {
         // 2 columns x 3 bands x 1 row match the 6 bytes, so the image is recognised. The band
         // order is then refused at opening, hence exit 6 and not 5.
         dir.write("odd.hdr", "NCOLS 2\nNROWS 1\nNBANDS 3\nBAND_RGB 2\n");
         return std::vector<std::string>{"convert", dir.write("odd.bil", Bytes(6, 1)), dir.path("out.png")};
     },
     6, "refused to open"},
    {"ThreeBandsOfSixteenBits",
     [](const TempDir& dir) {
         // 4 columns x 2 bytes x 3 bands make 24 bytes a row, and 2 rows make the 48 written. The
         // size is right and only the sample depth is refused.
         dir.write("deep.hdr", "NCOLS 4\nNROWS 2\nNBITS 16\nNBANDS 3\n");
         return std::vector<std::string>{"convert", dir.write("deep.bil", Bytes(48, 1)), dir.path("out.tif")};
     },
     7, "kaspot converts three bands of 8-bit samples only"},
    {"TwelveBitSamples",
     [](const TempDir& dir) {
         // 4 samples of 12 bits fill 6 bytes, and 2 rows make the 12 written, so the image gets
         // past the size check.
         dir.write("odd.hdr", "NCOLS 4\nNROWS 2\nNBITS 12\n");
         return std::vector<std::string>{"convert", dir.write("odd.bil", Bytes(12, 1)), dir.path("out.tif")};
     },
     7, "kaspot converts one band of 1, 2, 4, 8 or 16 bits"},
    {"ThreeBandsToPgm",
     [](const TempDir& dir) {
         return std::vector<std::string>{"convert", writeThreeBand(dir, "scene", 321).path, dir.path("out.pgm")};
     },
     7, "PGM holds one band"},
    {"RowNotDeliveredPng",
     [](const TempDir& dir) {
         // Row 0 can be read and row 1 cannot, so the conversion stops part of the way through;
         // the snapshots then show whether any output was left. The TIFF case below does the same
         // for the other format.
         return std::vector<std::string>{"convert", wrappedLength(dir), dir.path("w.png")};
     },
     8, "did not deliver row 1 of 268435457"},
    {"RowNotDeliveredTiff",
     [](const TempDir& dir) {
         return std::vector<std::string>{"convert", wrappedLength(dir), dir.path("w.tif")};
     },
     8, "did not deliver row 1 of 268435457"},
    {"OutputDirectoryMissing",
     [](const TempDir& dir) {
         return std::vector<std::string>{"convert", relief(dir), dir.path("no/out.png")};
     },
     9, "cannot write"},
    {"OutputIsADirectory",
     [](const TempDir& dir) {
         // The extension names a format, so this fails as an output that cannot be written, exit
         // 9, and not as the folder without --to above, exit 2.
         dir.write("taken.png/inside", "x");
         return std::vector<std::string>{"convert", relief(dir), dir.path("taken.png")};
     },
     9, "it is a directory"},
    {"OutputIsTheImage",
     [](const TempDir& dir) {
         // The image is renamed to an output extension, so that its own path is also an acceptable
         // output name. Its header stays behind as odd.hdr, which still goes with odd.png.
         std::string image = writeOneBand(dir, "odd", {}).path;
         std::filesystem::rename(image, dir.path("odd.png"));
         return std::vector<std::string>{"convert", dir.path("odd.png"), dir.path("odd.png")};
     },
     10, "refusing to write"},
    {"OutputIsTheImageItsExtensionAside",
     [](const TempDir& dir) {
         // The extension .bil names no output format, yet the expected code is 10 and not 2: that
         // the output is the input has to be noticed before its format is questioned.
         std::string image = relief(dir);
         return std::vector<std::string>{"convert", image, image};
     },
     10, "refusing to write"},
    {"OutputIsTheImageByAnotherPath",
     [](const TempDir& dir) {
         std::string image = writeOneBand(dir, "odd", {}).path;
         std::filesystem::rename(image, dir.path("odd.ppm"));
         // Creates the folder sub, without which sub/.. would not resolve. The output path then
         // differs from the input's as text but leads to the same file.
         dir.write("sub/placeholder", "x");
         return std::vector<std::string>{"convert", dir.path("odd.ppm"), dir.path("sub/..//odd.ppm")};
     },
     10, "refusing to write"},
    {"OutputLinksToTheHeader",
     [](const TempDir& dir) {
         std::string image = relief(dir);
         // The image is written first, so the link has a header to lead to. The message has to
         // name the protected file, relief.hdr, and not the link.
         std::filesystem::create_symlink(dir.path("relief.hdr"), dir.path("link.tif"));
         return std::vector<std::string>{"convert", image, dir.path("link.tif")};
     },
     10, "relief.hdr", "making a symbolic link takes a privilege on Windows that a test cannot count on"},
    {"OutputIsAHardLinkOfTheColourTable",
     [](const TempDir& dir) {
         std::string image = relief(dir);
         // A hard link is a second name for the same file and has no target to follow, so
         // comparing resolved paths would not find the match. Writing through it could change the
         // colour table.
         std::filesystem::create_hard_link(dir.path("relief.clr"), dir.path("table.png"));
         return std::vector<std::string>{"convert", image, dir.path("table.png")};
     },
     10, "relief.clr"},
#if defined(_WIN32)
    // Windows names: case does not matter, backslashes separate, a dot in a folder's name is no extension.
    {"OutputIsTheImageInCapitals",
     [](const TempDir& dir) {
         std::filesystem::rename(writeOneBand(dir, "odd", {}).path, dir.path("odd.png"));
         return std::vector<std::string>{"convert", dir.path("odd.png"), dir.path("ODD.PNG")};
     },
     10, "refusing to write"},
    {"OutputIsTheHeaderByBackslashes",
     [](const TempDir& dir) {
         // The header counts as an input like the image, and the clash is reported before the
         // unknown extension .hdr.
         return std::vector<std::string>{"convert", relief(dir), withBackslashes(dir.path("relief.hdr"))};
     },
     10, "relief.hdr"},
    {"OutputWithoutExtensionInADottedFolder",
     [](const TempDir& dir) {
         // The folder exists, so the missing extension is the only thing wrong with the output
         // path.
         dir.write("maps.old/placeholder", "x");
         return std::vector<std::string>{"convert", relief(dir), withBackslashes(dir.path("maps.old/scene"))};
     },
     2, "cannot tell the format"},
#endif
};

// Hides the support function of the same name inside this unnamed namespace, so the call has to be
// qualified. Here testing means kaspot::testing; GoogleTest's namespace is written ::testing.
std::map<std::string, Bytes> snapshot(const TempDir& dir) { return testing::snapshot(dir.path("")); }

// Case names in failure messages, in place of the bytes of the case.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }
class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, OneLineAnExitCodeAndNothingWritten) {
    const ErrorCase& c = GetParam();
#if defined(_WIN32)
    // The skip comes before prepare runs, because prepare is what would fail there.
    if (c.notOnWindows != nullptr) {
        GTEST_SKIP() << c.notOnWindows;
    }
#endif
    TempDir dir;
    std::vector<std::string> arguments = c.prepare(dir);
    // Taken after prepare, so that the case's own files count as already there. Taken earlier,
    // each of them would look like something kaspot had written.
    std::map<std::string, Bytes> before = snapshot(dir);

    RunResult run = runKaspot(arguments);
    expectOneLineFailure(run, c.exitCode, c.message);
    // The maps pair each path with its bytes, so one comparison finds added, missing and altered
    // files, leftover temporary ones included.
    EXPECT_EQ(snapshot(dir), before) << "no file appeared, vanished or changed";
}

INSTANTIATE_TEST_SUITE_P(Failures, ErrorTest, ::testing::ValuesIn(errorCases), [](const auto& info) {
    return std::string(info.param.name);
});

// Only the last extension gives way to .hdr: scene.east.bil leads to scene.east.hdr, not to
// scene.hdr.
TEST(Errors, NotRecognisedNamesTheHeaderItLookedFor) {
    TempDir dir;
    std::string image = dir.write("scene.east.bil", Bytes(12, 0));
    RunResult run = runKaspot({"info", image});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_NE(run.err.find(dir.path("scene.east.hdr") + " does not exist"), std::string::npos) << run.err;
}

// Whether text holds a control byte other than the line feeds that end kaspot's lines.
bool holdsControlBytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char byte) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
        // without the cast. 0x7f, the delete character, lies outside the range below 0x20 and
        // needs its own test. Tabs count as control bytes.
        return (static_cast<unsigned char>(byte) < 0x20 && byte != '\n') || byte == '\x7f';
    });
}

// A name that would clear the terminal and set its title, in every kind of message: the one failure of a run,
// each image's line in a batch and in info, and info's text form on standard output.
TEST(Errors, ControlBytesInNamesAreEscapedInEveryMessage) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows file names hold no control bytes";
#endif
    TempDir dir;
    // A hexadecimal escape in C++ takes in every hex digit that follows. The brackets after \x1b
    // are none, so each escape ends where it should.
    const std::string hostile = "\x1b[2J\x1b]0;owned\x07";
    // The doubled backslashes make this printable text: each control byte becomes a backslash, an
    // x and two lower-case digits.
    const std::string shown = "\\x1b[2J\\x1b]0;owned\\x07";
    std::string missing = dir.path(hostile + ".bil");
    std::string unrecognised = dir.write("bad" + hostile + ".bil", Bytes(12, 0));
    dir.write("out/.keep", "");
    // The runs fail in different ways: a missing image, a batch with two bad images and a good
    // one, info on several images and on one, and an output folder that does not exist.
    const std::vector<std::string> runs[] = {
        {"convert", missing, dir.path("out/one.png")},
        {"convert", "--to", "png", missing, unrecognised, relief(dir), dir.path("out")},
        {"info", missing, unrecognised},
        {"info", unrecognised},
        {"convert", "--to", "png", relief(dir), dir.path("no" + hostile + "folder")},
    };
    for (const std::vector<std::string>& arguments : runs) {
        RunResult run = runKaspot(arguments);
        std::string what = arguments[0] + " " + arguments[1];
        // The exit codes differ from run to run, so only failure as such is required here.
        EXPECT_NE(run.exitCode, 0) << what;
        EXPECT_FALSE(holdsControlBytes(run.err)) << what << ": " << run.err;
        EXPECT_FALSE(holdsControlBytes(run.out)) << what << ": " << run.out;
        // Without this check, a kaspot that left the name out altogether would pass the two checks
        // above.
        EXPECT_NE(run.err.find(shown), std::string::npos) << what << ": " << run.err;
    }
}

#if !defined(_WIN32)
// Image bytes go to a terminal only when asked: refused before anything is written, written with --force.
TEST(Errors, AnImageGoesToATerminalOnlyWithForce) {
    TempDir dir;
    dir.write("tiny.hdr", "NCOLS 4\nNROWS 2\n");
    std::string image = dir.write("tiny.bil", Bytes(8, 7));
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Runs kaspot with descriptor 1 on the terminal's slave end. The callback must take effect in
    // the child process alone, since the test still reads from master afterwards.
    auto onTerminal = [&](std::vector<std::string> arguments) {
        return runKaspotReadingErrors(arguments, [&] {
            ::close(master);
            ::dup2(slave, 1);
        });
    };
    RunResult refused = onTerminal({"convert", "--to", "pgm", image, "-"});
    expectOneLineFailure(refused, 2, "standard output is a terminal: redirect it to a file or a pipe, or use --force");
    RunResult forced = onTerminal({"convert", "--to", "pgm", "--force", image, "-"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    ::close(slave);
    std::string shown;
    char chunk[256];
    // Reading starts only after both runs have ended, which works because the image is a few bytes
    // and fits the terminal's buffer. With the last slave end closed, read returns what is left
    // and then zero or an error; either ends the loop.
    for (ssize_t got; (got = ::read(master, chunk, sizeof chunk)) > 0;) {
        shown.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(master);
    // P5 opens a binary PGM file. Both runs share the terminal, so a message or other stray output
    // from the refused one would stand before it.
    EXPECT_EQ(shown.rfind("P5", 0), 0u) << "the refused run wrote nothing, the forced one its image: " << shown;
}
#endif

TEST(Errors, AFailedConversionKeepsTheOutputThatWasThere) {
    TempDir dir;
    std::string output = dir.write("w.png", "the earlier picture");
    // The conversion fails at row 1, after row 0 could be read, so the existing file must not be
    // touched until the whole picture is ready.
    RunResult run = runKaspot({"convert", wrappedLength(dir), output});
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_EQ(readBytes(output),
              (Bytes{'t', 'h', 'e', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
}

// Answers the path of the module kaspot reports, or "exit N: " and the error text when the run
// fails. Both come back as one string, so a comparison that fails shows the reason.
std::string modulePathUsed(const std::vector<std::string>& options, const std::map<std::string, std::string>& env) {
    TempDir dir;
    std::vector<std::string> arguments{"info", "--json"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(relief(dir));
    RunResult run = runKaspot(arguments, env);
    if (run.exitCode != 0) {
        return "exit " + std::to_string(run.exitCode) + ": " + run.err;
    }
    // Output that is not JSON becomes an empty value here, so the caller's comparison fails
    // instead of the test stopping on an absent optional.
    return parseJson(run.out).value_or(JsonValue{})["module"]["path"].string;
}

TEST(ModuleSearch, BesideTheExecutableWhenNothingIsNamed) {
    EXPECT_EQ(modulePathUsed({}, {{"KASPOT_MODULE", ""}}), besideKaspot(KASPOTRD_MODULE_FILE_NAME));
}

// The module the environment names is the one refused: exit 3 alone would also be "no module found".
TEST(ModuleSearch, TheEnvironmentBeforeTheExecutablesDirectory) {
    // The fake module is refused, so modulePathUsed answers with its "exit 3: " form, whose text
    // then tells which file was tried.
    std::string used = modulePathUsed({}, {{"KASPOT_MODULE", FAKE_MODULE_PATH}});
    EXPECT_EQ(used.rfind("exit 3: ", 0), 0u) << used;
    EXPECT_NE(used.find("module " FAKE_MODULE_PATH " is not a KA Image File Reader module"), std::string::npos)
        << "have: " << used;
}

TEST(ModuleSearch, TheOptionBeforeTheEnvironment) {
    // The environment names the fake module, which would end the run in exit 3. Getting a path
    // back shows that the option won.
    EXPECT_EQ(modulePathUsed({"--module", KASPOTRD_MODULE_PATH}, {{"KASPOT_MODULE", FAKE_MODULE_PATH}}),
              KASPOTRD_MODULE_PATH);
}

}  // namespace
}  // namespace kaspot::testing
