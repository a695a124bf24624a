// kaspot check, end to end: a small fixture for each finding, giving that finding alone; clean images giving
// none; the JSON form; the exit codes; and the colour file findings against what the module itself shows.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kaspot/support/geospot_images.h"
#include "kaspot/support/json_value.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// A 4 x 3 image of 8-bit samples 0 to 11 unless a case says otherwise.
const std::string smallHeader = "NCOLS 4\nNROWS 3\n";

// The cast keeps the low eight bits, so the bytes start again at 0 after 255: counting(65536) is
// the run 0 to 255 written 256 times. counting(12) fills smallHeader's 4 x 3 image exactly, with 0
// as its smallest sample and 11 as its largest, which the statistics cases rely on.
std::string counting(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

std::string colourLines(int count, bool descending = false) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int value = descending ? count - 1 - i : i;
        text += std::to_string(value) + " " + std::to_string(value) + " 0 0\n";
    }
    return text;
}

// One image with its side files, and the one finding that check must give for it. Apart from the
// fault it shows, a fixture has to be clean, because a second finding fails the test.
struct FindingCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits and underscores only, as GoogleTest demands.
    const char* name;
    // Written as img.hdr, unless beside brings a header of its own; then this field is not used
    // and the cases leave it empty.
    std::string header;
    std::string image;                          // the .bil's bytes
    std::map<std::string, std::string> beside;  // other files by name; "img.hdr" stands when none is named
    // Also settles the exit code the test expects: 0 for "note", 1 for anything else.
    const char* severity;
    // Compared whole, both as the JSON member and as the word in brackets that ends the text line.
    const char* code;
    const char* says;  // part of the message
};

// GoogleTest prints a parameter through this operator in its messages; without it, it would fall
// back to dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FindingCase& c) { return out << c.name; }

// The numbers in the messages follow from the fixtures. 16 bytes at 4 a row make 4 rows; 24 bytes
// make 6 rows of 4, 3 rows of 8, or 12 samples of 16 bits. 65536 x 65537 is 4295032832, which is
// 2^32 + 65536, so modulo 2^32 it equals the 65536 bytes in the file. -9999 in 16 unsigned bits is
// 65536 - 9999 = 55537. A lower left corner at 200 with 3 rows of 10 puts the top at 230; a pixel
// centre at 15, 25 puts the corner at 10, 30. The table is built from smallHeader at start-up, so
// it must stay below it.
const std::vector<FindingCase> findingCases = {
    {"SizeMismatchNamesTheRowsThatFit",
     smallHeader,
     counting(16),
     {},
     "error",
     "size-mismatch",
     "holds 16 bytes, the header describes 12 (NROWS 3 x TOTALROWBYTES 4 + SKIPBYTES 0): the module does not "
     "recognise it; the size fits NROWS 4"},
    {"SizeMismatchNamesColumnsAndBitsThatFit",
     smallHeader,
     counting(24),
     {},
     "error",
     "size-mismatch",
     "the size fits NROWS 6 or NCOLS 8 or NBITS 16"},
    {"SizeMismatchTheModuleCountsModuloTwoToThe32",
     "NCOLS 65536\nNROWS 65537\n",
     counting(65536),
     {},
     "error",
     "size-mismatch",
     "the header describes 4295032832 (NROWS 65537 x TOTALROWBYTES 65536 + SKIPBYTES 0): the module, which counts "
     "it modulo 2^32, recognises the image but cannot read the rows past the file's end"},
    {"KnownMisspelling",
     smallHeader + "NODATA_VAL 0\n",
     counting(12),
     {},
     "warning",
     "misspelled-key",
     "line 3: NODATA_VAL is read by no reader; NODATA_VALUE is the key meant"},
    {"MisspellingOneSwapAway",
     smallHeader + "nbnads 1\n",
     counting(12),
     {},
     "warning",
     "misspelled-key",
     "nbnads is read by no reader; NBANDS is the key meant"},
    {"KeyBegunByALayoutKey",
     smallHeader + "NBITSS 8\n",
     counting(12),
     {},
     "warning",
     "misspelled-key",
     "line 3: NBITSS is read by the module as NBITS and by GDAL's reader as no key; NBITS is the key meant"},
    {"UnknownKey",
     smallHeader + "COMMENT made by hand\n",
     counting(12),
     {},
     "note",
     "unknown-key",
     "COMMENT is no key the module or GDAL's reader reads"},
    {"RepeatedKeyGdalTakesTheLast",
     smallHeader + "NODATA 0\nNODATA 5\n",
     counting(12),
     {},
     "warning",
     "repeated-key",
     "NODATA is given on lines 3 and 4: GDAL's reader takes the last (5), as kaspot does"},
    {"RepeatedLayoutKeyTheModuleTakesTheFirst",
     smallHeader + "NBITS 8\nNBITS 16\n",
     counting(12),
     {},
     "warning",
     "repeated-key",
     "NBITS is given on lines 3 and 4: GDAL's reader takes the last (16), the module the first (8)"},
    {"ZeroByte",
     smallHeader + std::string("\0NBANDS 1\n", 10),
     counting(12),
     {},
     "warning",
     "zero-byte",
     "line 3 holds a zero byte"},
    {"LongLine",
     smallHeader + "#" + std::string(1000, '-') + "\nNBANDS 1\n",
     counting(12),
     {},
     "warning",
     "reader-stops",
     "line 3 is longer than 1000 bytes: GDAL's reader stops there"},
    {"FiftyLines",
     [] {
         std::string header = smallHeader;
         for (int i = 0; i < 50; ++i) {
             header += "NBANDS 1\n";
         }
         return header;
     }(),
     counting(12),
     {},
     "warning",
     "reader-stops",
     "takes the first 50 lines; the keys from line 51 on are not seen"},
    {"NegativeNoDataWithoutPixelType",
     smallHeader + "NBITS 16\nNODATA -9999\n",
     counting(24),
     {},
     "warning",
     "signed-without-pixeltype",
     "as unsigned (55537 for the no-data value); write PIXELTYPE SIGNEDINT"},
    {"HeaderInAnotherLetterCase",
     "",
     counting(12),
     {{"img.HDR", smallHeader}},
     "warning",
     "side-file-case",
     "the module reads img.HDR for img.bil, whose name differs in letter case from img.hdr"},
    {"ColourFileInAnotherLetterCase",
     "",
     counting(12),
     {{"img.hdr", smallHeader}, {"img.Clr", colourLines(256)}},
     "warning",
     "side-file-case",
     "the module reads img.Clr for img.bil"},
    {"ShortColourFile",
     smallHeader,
     counting(12),
     {{"img.clr", "! classes\n" + colourLines(16)}},
     "warning",
     "colour-file-short",
     "img.clr holds 16 colour lines: the module reads 256 in their order and shows the grey ramp for fewer; GDAL's "
     "reader makes a table of 16 entries"},
    {"ShortPalFile",
     smallHeader,
     counting(12),
     {{"img.pal", colourLines(255)}},
     "warning",
     "colour-file-short",
     "img.pal holds 255 colour lines"},
    {"DescendingColourFile",
     smallHeader,
     counting(12),
     {{"img.clr", colourLines(256, true)}},
     "warning",
     "colour-file-order",
     "img.clr: line 1 names the value 255 where the module takes entry 0"},
    {"CommentedColourFile",
     smallHeader,
     counting(12),
     {{"img.clr", "# by hand\n" + colourLines(256)}},
     "warning",
     "colour-file-order",
     "line 1 names no value where the module takes entry 0"},
    {"StatisticsTheSamplesContradict",
     smallHeader,
     counting(12),
     {{"img.stx", "1 2 9 5.5 3.4\n"}},
     "warning",
     "stx-range",
     "img.stx gives band 1 the range 2 to 9, but its samples run from 0 to 11"},
    {"StatisticsOfThreeBandsInPaddedRows",
     "NCOLS 2\nNROWS 2\nNBANDS 3\nTOTALROWBYTES 8\n",
     std::string("\x01\x02\x0b\x0c\x15\x16\xff\xff\x03\x04\x0d\x0e\x17\x18\xff\xff", 16),
     {{"img.stx", "1 1 4 2.5 1\n2 11 14 12.5 1\n3 21 23 22.5 1\n"}},
     "warning",
     "stx-range",
     "img.stx gives band 3 the range 21 to 23, but its samples run from 21 to 24"},
    {"StatisticsInCapitals",
     smallHeader,
     counting(12),
     {{"IMG.STX", "1 0 10 5.5 3.4\n"}},
     "warning",
     "stx-range",
     "gives band 1 the range 0 to 10, but its samples run from 0 to 11"},
    {"SixteenBitLittleEndianStatistics",
     smallHeader + "NBITS 16\nBYTEORDER I\n",
     std::string(22, '\0') + "\x01\x01",
     {{"img.stx", "1 0 256 1 1\n"}},
     "warning",
     "stx-range",
     "its samples run from 0 to 257"},
    {"CornerOrigin",
     smallHeader + "XLLCORNER 100\nYLLCORNER 200\nCELLSIZE 10\n",
     counting(12),
     {},
     "note",
     "origin",
     "the lower left corner of the image (XLLCORNER, YLLCORNER), not a pixel's centre; GDAL's reader puts the upper "
     "left corner at 100, 230"},
    {"CentreOrigin",
     smallHeader + "ULXMAP 15\nULYMAP 25\nXDIM 10\nYDIM 10\n",
     counting(12),
     {},
     "note",
     "origin",
     "the centre of the upper left pixel (ULXMAP, ULYMAP), half a pixel inside the image's corner; GDAL's reader puts "
     "the upper left corner at 10, 30"},
    {"OriginInSecondsOfArc",
     smallHeader + "ULXMAP -35999.5\nULYMAP 179999.5\nXDIM 1\nYDIM 1\nProjection GEOGRAPHIC\nUnits DS\n",
     counting(12),
     {},
     "note",
     "origin",
     "GDAL's reader puts the upper left corner at -36000, 180000 seconds of arc (Units DS), which it shows in "
     "degrees where the reference is geographic"},
    {"JpegSignature",
     smallHeader,
     "\xFF\xD8\xFF" + counting(9),
     {},
     "warning",
     "foreign-signature",
     "img.bil begins as a JPEG file does: GDAL may open it with its JPEG driver instead"},
    {"TiffSignature",
     smallHeader,
     std::string("MM\0*", 4) + counting(8),
     {},
     "warning",
     "foreign-signature",
     "begins as a TIFF file does"},
    {"PnmSignature",
     smallHeader,
     "P6\n" + counting(9),
     {},
     "warning",
     "foreign-signature",
     "begins as a PNM file does"},
};

// Lays the case out in dir and returns the image's path, the argument the test gives to kaspot.
// The image is always img.bil, the name that the expected messages quote.
std::string writeCase(const TempDir& dir, const FindingCase& c) {
    const std::string image = dir.write("img.bil", c.image);
    // Both spellings are looked for: where letter case counts, an img.hdr written next to the
    // case's img.HDR would be a second header, and the mismatch under test would be gone.
    if (c.beside.count("img.hdr") == 0 && c.beside.count("img.HDR") == 0) {
        dir.write("img.hdr", c.header);
    }
    for (const auto& [name, contents] : c.beside) {
        dir.write(name, contents);
    }
    return image;
}

// Takes one image, since the whole output is parsed as a single JSON value; for several images the
// output has to be split into lines first, as CheckJson does. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value, so output that does not parse is recorded as
// a failure and a default JsonValue goes back to the caller.
JsonValue checkJson(const std::string& image, int wantExit) {
    RunResult run = runKaspot({"check", "--json", image});
    EXPECT_EQ(run.exitCode, wantExit) << run.out << run.err;
    std::optional<JsonValue> json = parseJson(run.out);
    EXPECT_TRUE(json.has_value()) << "not JSON: " << run.out;
    return json.value_or(JsonValue{});
}

class CheckFinding : public ::testing::TestWithParam<FindingCase> {};

// Runs check twice on the same files, first as JSON and then as text, and builds the expected text
// from the JSON message, so the two forms cannot come to word a finding differently.
TEST_P(CheckFinding, GivesItsFindingAlone) {
    const FindingCase& c = GetParam();
#ifdef _WIN32
    // The conversion to std::string matters: comparing two const char* with == would compare
    // addresses, not letters.
    if (std::string(c.code) == "side-file-case") {
        GTEST_SKIP() << "a file system without letter case shows every reader the side file";
    }
#endif
    TempDir dir;
    const std::string image = writeCase(dir, c);
    // A note leaves the exit code at 0, while a warning and an error both give 1: CornerOrigin
    // expects 0, KnownMisspelling 1.
    const bool graver = std::string(c.severity) != "note";
    JsonValue json = checkJson(image, graver ? 1 : 0);
    EXPECT_EQ(json["image"].string, image);
    const std::vector<JsonValue>& findings = json["findings"].array;
    // Has to be an ASSERT, as the lines below index findings[0]. The second run in the message
    // takes place only when the count is wrong, and then lists what was found.
    ASSERT_EQ(findings.size(), 1u) << "findings: " << runKaspot({"check", image}).out;
    EXPECT_EQ(findings[0]["severity"].string, c.severity);
    EXPECT_EQ(findings[0]["code"].string, c.code);
    // The message may say more than the case quotes, so a part is enough here; the text form below
    // is compared in full.
    EXPECT_NE(findings[0]["message"].string.find(c.says), std::string::npos) << findings[0]["message"].string;

    RunResult text = runKaspot({"check", image});
    // Equality with the whole output also shows that the text form gives one line and no summary
    // after it.
    EXPECT_EQ(text.out, image + ": " + c.severity + ": " + findings[0]["message"].string + " (" + c.code + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Findings, CheckFinding, ::testing::ValuesIn(findingCases),
                         [](const ::testing::TestParamInfo<FindingCase>& info) {
                             return info.param.name;
                         });

// The images other tests convert, and the bundled samples: nothing graver than a note.
TEST(CheckClean, ImagesReadersAgreeOnGiveNoWarning) {
    TempDir dir;
    std::vector<std::string> images = {writeOneBand(dir, "one", {}).path, writeThreeBand(dir, "rgb", 321).path,
                                       std::string(KASPOT_SAMPLES_DIR) + "/relief.bil",
                                       std::string(KASPOT_SAMPLES_DIR) + "/scene.bil"};
    // All three fields add bytes to the file that are not samples. If check left one out of the
    // size it expects, this image would give a size-mismatch error.
    OneBandLayout padded;
    padded.skipBytes = 3;
    padded.recordSkipBytes = 2;
    padded.rowPadding = 5;
    images.push_back(writeOneBand(dir, "padded", padded).path);
    dir.write("stated.bil", counting(12));
    dir.write("stated.hdr", smallHeader);
    // The true range of counting(12), 0 to 11. StatisticsInCapitals gives 0 to 10 for the same
    // samples and expects the warning.
    dir.write("stated.stx", "1 0 11 5.5 3.4\n");
    images.push_back(dir.path("stated.bil"));
    // Rows without samples, as many as a header can name: no range to compare, and no record read for one.
    dir.write("empty.bil", "");
    // 0 columns x 2147483647 rows describe 0 bytes, so the empty file has the right size. Going
    // through the rows one by one would take two thousand million steps.
    dir.write("empty.hdr", "NCOLS 0\nNROWS 2147483647\nNBANDS 3\n");
    // States a range for a band with no samples at all; it must not be compared with a made-up
    // minimum and maximum.
    dir.write("empty.stx", "1 0 10 5 1\n");
    images.push_back(dir.path("empty.bil"));
    // PIXELTYPE SIGNED: bytes unsigned, as GDAL 3.6's reader shows them and kaspot converts them.
    dir.write("initial.bil", counting(11) + "\xc8");
    dir.write("initial.hdr", smallHeader + "PIXELTYPE SIGNED\n");
    // The samples are 0 to 10 and the byte C8 hex, which is 200 unsigned but -56 signed. Read as
    // signed, they would run from -56 to 10 and contradict the range stated here.
    dir.write("initial.stx", "1 0 200 20 50\n");
    images.push_back(dir.path("initial.bil"));
    // Names all in capitals: GDAL's reader tries the side files' names in capitals too.
    dir.write("CAPS.BIL", counting(12));
    dir.write("CAPS.HDR", smallHeader);
    dir.write("CAPS.CLR", colourLines(256));
    images.push_back(dir.path("CAPS.BIL"));
    for (const std::string& image : images) {
        RunResult run = runKaspot({"check", image});
        EXPECT_EQ(run.exitCode, 0) << image << "\n" << run.out << run.err;
        // The colons and spaces tie the search to the severity field of a text line, so the word
        // in a path or a message does not count. A note passes.
        EXPECT_EQ(run.out.find(": warning: "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(": error: "), std::string::npos) << run.out;
    }
    // Stricter than the loop: this sample must be without notes too, and check then says so in a
    // line of its own instead of printing nothing.
    EXPECT_EQ(runKaspot({"check", std::string(KASPOT_SAMPLES_DIR) + "/scene.bil"}).out,
              std::string(KASPOT_SAMPLES_DIR) + "/scene.bil: no findings\n");
}

// The colour file findings say what the module shows: the grey ramp exactly when a file is short of 256 lines,
// each ending in a line feed.
TEST(CheckColourFile, ShortExactlyWhereTheModuleShowsTheGreyRamp) {
    struct Table {
        std::string text;
        bool short_;
    };
    // Lines beginning with "!" do not count: two of them and 255 colours make 257 lines, yet the
    // file is short. In the last table 356 colour lines are written, but 100 stand before the zero
    // byte.
    const std::vector<Table> tables = {
        {colourLines(255), true},
        {colourLines(255) + "255 255 0 0", true},  // the last line without its line feed
        {"!a\n!b\n" + colourLines(255), true},
        {colourLines(256, true), false},
        {"!a\n" + colourLines(256, true), false},
        {colourLines(100) + std::string(1, '\0') + colourLines(256), true},  // the module's text ends at a zero byte
    };
    for (const Table& table : tables) {
        TempDir dir;
        dir.write("img.hdr", smallHeader);
        const std::string image = dir.write("img.bil", counting(12));
        dir.write("img.clr", table.text);
        RunResult check = runKaspot({"check", image});
        // The same expected value is held against check here and against info's colorMap below;
        // that is what ties the finding to the colours shown.
        EXPECT_EQ(check.out.find("(colour-file-short)") != std::string::npos, table.short_) << check.out;
        std::optional<JsonValue> info = parseJson(runKaspot({"info", "--json", image}).out);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ((*info)["module"]["tags"]["colorMap"]["greyRamp"].boolean, table.short_) << table.text.substr(0, 20);
    }
}

// A .clr that is no regular file is no colour file to the module, which reads the .pal instead.
TEST(CheckColourFile, AClrThatIsNoRegularFileLeadsToThePal) {
    TempDir dir;
    dir.write("img.hdr", smallHeader);
    const std::string image = dir.write("img.bil", counting(12));
    // If this failed quietly, there would be no img.clr, the .pal would be read for that reason,
    // and the test would pass without trying its case.
    ASSERT_TRUE(dir.makeSpecialFile("img.clr"));
    // One line short on purpose: the finding names its file, so its message shows which of the two
    // was read.
    dir.write("img.pal", colourLines(255));
    RunResult check = runKaspot({"check", image});
    EXPECT_NE(check.out.find("img.pal holds 255 colour lines"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("colour-file-unread"), std::string::npos) << check.out;
}

// The order finding says where GDAL's reader sets another entry than the module takes: its first word read as
// atoi reads it, so a word that is no number names 0.
TEST(CheckColourFile, OrderFoundWhereALineNamesAnotherEntryThanItsLine) {
    // The first line, "0 0 0 0" and its line feed, is cut off, leaving the lines for 1 to 255.
    // Each replacement below brings the file back to 256 lines, so that only the order is in
    // question.
    const std::string rest = colourLines(256).substr(colourLines(1).size());
    // 4294967296 is 2^32, which leaves 0 in 32 bits, and "+0" is 0 with a sign; both are expected
    // to name entry 0, where they stand. "1" on that line names another entry. The last two tables
    // add a line after the 256: one naming 300 is reported, one beginning with a word is not.
    const std::pair<std::string, bool> tables[] = {
        {colourLines(256), false},
        {"x 0 0 0\n" + rest, false},
        {"4294967296 0 0 0\n" + rest, false},
        {"+0 0 0 0\n" + rest, false},
        {"1 0 0 0\n" + rest, true},
        {colourLines(256) + "300 1 1 1\n", true},
        {colourLines(256) + "one more\n", false},
    };
    for (const auto& [text, order] : tables) {
        TempDir dir;
        dir.write("img.hdr", smallHeader);
        const std::string image = dir.write("img.bil", counting(12));
        dir.write("img.clr", text);
        RunResult check = runKaspot({"check", image});
        EXPECT_EQ(check.out.find("(colour-file-order)") != std::string::npos, order) << text.substr(0, 20) << check.out;
    }
}

TEST(CheckJson, OneObjectALineWithEveryFindingOrTheError) {
    TempDir dir;
    // Two faults of different weight: the misspelled key is a warning, the corner origin a note.
    dir.write("two.hdr", smallHeader + "NODATA_VAL 0\nXLLCORNER 1\nYLLCORNER 2\n");
    dir.write("two.bil", counting(12));
    dir.write("none.bil", counting(12));
    RunResult run = runKaspot({"check", "--json", dir.path("two.bil"), dir.path("none.bil")});
    // With several images, one that cannot be checked makes the code 11, whatever the others gave;
    // the warning in two.bil would give 1 by itself.
    EXPECT_EQ(run.exitCode, 11);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<JsonValue> objects;
    // Each line is parsed alone, so an object spread over several lines, or an array around them
    // all, would fail here.
    while (std::getline(lines, line)) {
        std::optional<JsonValue> json = parseJson(line);
        ASSERT_TRUE(json.has_value()) << "not JSON: " << line;
        objects.push_back(*json);
    }
    ASSERT_EQ(objects.size(), 2u);
    const std::vector<JsonValue>& findings = objects[0]["findings"].array;
    ASSERT_EQ(findings.size(), 2u);
    // The order of the findings is fixed as well: the misspelled key comes before the origin.
    EXPECT_EQ(findings[0]["code"].string, "misspelled-key");
    EXPECT_EQ(findings[1]["code"].string, "origin");
    EXPECT_EQ(objects[1]["image"].string, dir.path("none.bil"));
    EXPECT_NE(objects[1]["error"].string.find("does not exist"), std::string::npos);
    // An image that could not be checked has no findings member, not even an empty one, so a
    // reader of the JSON cannot take it for an image without findings.
    EXPECT_EQ(objects[1].object.count("findings"), 0u);
    // The failure is told on the error stream too, while standard output stays JSON throughout.
    EXPECT_NE(run.err.find("kaspot: " + dir.path("none.bil") + " is not recognised"), std::string::npos) << run.err;
}

// Going by these runs: 0 for nothing graver than a note, 1 for a warning on any image, 2 for wrong
// usage, 4 or 5 for a single image that cannot be checked, and 11 when that happens among several.
TEST(CheckExit, CodesForCleanWarnedAndUncheckedImages) {
    TempDir dir;
    dir.write("clean.hdr", smallHeader);
    dir.write("clean.bil", counting(12));
    dir.write("noted.hdr", smallHeader + "COMMENT by hand\n");
    dir.write("noted.bil", counting(12));
    dir.write("warned.hdr", smallHeader + "NODATA_VAL 0\n");
    dir.write("warned.bil", counting(12));
    dir.write("headerless.bil", counting(12));
    EXPECT_EQ(runKaspot({"check", dir.path("clean.bil")}).exitCode, 0);
    EXPECT_EQ(runKaspot({"check", dir.path("noted.bil")}).exitCode, 0);
    EXPECT_EQ(runKaspot({"check", dir.path("warned.bil")}).exitCode, 1);
    // The clean image comes first, so the 1 shows that the later image's warning is carried into
    // the code.
    EXPECT_EQ(runKaspot({"check", dir.path("clean.bil"), dir.path("warned.bil")}).exitCode, 1);
    expectOneLineFailure(runKaspot({"check", dir.path("missing.bil")}), 4, "cannot open image");
    expectOneLineFailure(runKaspot({"check", dir.path("headerless.bil")}), 5, "headerless.hdr does not exist");
    // The same missing file gives 4 when it is the one argument; beside another image its own code
    // gives way to 11.
    EXPECT_EQ(runKaspot({"check", dir.path("clean.bil"), dir.path("missing.bil")}).exitCode, 11);
    EXPECT_EQ(runKaspot({"check", "--bogus", dir.path("clean.bil")}).exitCode, 2);
    // Naming no image at all is wrong usage, not an empty run that succeeds.
    EXPECT_EQ(runKaspot({"check"}).exitCode, 2);
    // Help that was asked for goes to standard output with code 0, unlike the usage failures
    // above.
    RunResult help = runKaspot({"check", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: kaspot check"), std::string::npos);
}

}  // namespace
}  // namespace kaspot::testing
