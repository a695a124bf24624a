// The keyword scanners: where a keyword matches, where its value starts, and how numbers and words are read.
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/number_scan.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kaspotrd::rules {
namespace {

std::int32_t textLength(const std::string& text) { return static_cast<std::int32_t>(text.size()); }

struct LongCase {
    const char* text;
    const char* keyword;
    std::int32_t wantFound;
    std::int32_t wantValue;  // the value starts at -7
};

TEST(FindLong, MatchesKeywordsAndReadsValuesAsTheHeaderSyntaxSays) {
    const LongCase cases[] = {
        {"NCOLS 2000\n", "NCOLS", 1, 2000},
        {"ncols 2000\n", "NCOLS", 1, 2000},  // any case at a line start
        {"NCOLSX 5\n", "NCOLS", 1, 5},       // the X is the character passed over
        {"NCOLS=2000\n", "NCOLS", 1, 2000},
        {"NCOLS\t2000\n", "NCOLS", 1, 2000},
        {"NCOLS2000\n", "NCOLS", 1, 0},               // the 2 is passed over, 000 is read
        {"NCOLS 1\nNCOLS 2\n", "NCOLS", 1, 1},        // the first line counts
        {"NCOLS\n2000\n", "NCOLS", 1, 2000},          // the value on the next line
        {"NCOLS\nNROWS 1500\n", "NCOLS", 1, -7},      // found, nothing readable
        {"  NCOLS 5\n", "NCOLS", 0, -7},              // indented: not at a line start
        {"X 1\n  NCOLS 5", "NCOLS", 1, 5},            // last line without line feed: anywhere
        {"X 1\n  ncols 5", "NCOLS", 0, -7},           // ... but in exact case only
        {"RECORDSKIPBYTES 4", "SKIPBYTES", 1, 4},     // found inside another key
        {"RECORDSKIPBYTES 4\n", "SKIPBYTES", 0, -7},  // with a line feed, line starts only
        {"NROWS 1\rNCOLS 7\r", "NCOLS", 1, 7},        // carriage returns alone: one line
        {"NROWS 1\rncols 7\r", "NCOLS", 0, -7},
        {"NCOLS 12.5\n", "NCOLS", 1, 12},
        {"NCOLS -3\n", "NCOLS", 1, -3},
        {"NCOLS +3\n", "NCOLS", 1, 3},
        {"NCOLS", "NCOLS", 1, -7},  // the keyword ends the text
        {"NCOLS ", "NCOLS", 1, -7},
        {"NCOLS  \t \r\n 9\n", "NCOLS", 1, 9},  // "%ld" skips any white space
        {"NCOLS 2147483647\n", "NCOLS", 1, 2147483647},
        {"NCOLS -2147483648\n", "NCOLS", 1, std::numeric_limits<std::int32_t>::min()},
        {"NCOLS 2147483648\n", "NCOLS", 1, 2147483647},  // saturates
        {"NCOLS 99999999999999999999999\n", "NCOLS", 1, 2147483647},
        {"NCOLS -99999999999999999999999\n", "NCOLS", 1, std::numeric_limits<std::int32_t>::min()},
        {"NCOLS 0x10\n", "NCOLS", 1, 0},
        {"A 1\n", "NCOLS", 0, -7},
        {"", "NCOLS", 0, -7},
        {"\n", "NCOLS", 0, -7},
    };
    for (const LongCase& c : cases) {
        std::string text = c.text;
        std::int32_t value = -7;
        std::int32_t found = findLong(c.keyword, text.c_str(), textLength(text), value);
        EXPECT_EQ(found, c.wantFound) << "text \"" << c.text << "\"";
        EXPECT_EQ(value, c.wantValue) << "text \"" << c.text << "\"";
    }
}

TEST(FindLong, LineFeedEndingTheTextStopsTheSearch) {
    // After the last line feed nothing is searched, even a keyword hidden behind a zero byte.
    std::string text("A 1\n\0NCOLS 5", 12);
    std::int32_t value = -7;
    EXPECT_EQ(findLong("NCOLS", text.c_str(), textLength(text), value), 0);
    EXPECT_EQ(value, -7);
}

TEST(FindLong, ZeroByteHidesTheRestOfTheText) {
    std::string text("A 1\0\nNCOLS 5\n", 13);
    std::int32_t value = -7;
    EXPECT_EQ(findLong("NCOLS", text.c_str(), textLength(text), value), 0);
    std::string valueAfterZero("NCOLS \0 5\n", 10);
    EXPECT_EQ(findLong("NCOLS", valueAfterZero.c_str(), textLength(valueAfterZero), value), 1);
    EXPECT_EQ(value, -7);
}

TEST(FindDouble, ReadsRealNumbers) {
    struct Case {
        const char* text;
        double want;
    };
    const Case cases[] = {
        {"XDIM 10\n", 10.0},
        {"XDIM 0.5\n", 0.5},
        {"XDIM -2.5e-3\n", -2.5e-3},
        {"xdim 30.000000\r\n", 30.0},
        {"XDIM 1e400\n", std::numeric_limits<double>::infinity()},
        {"XDIM -1e400\n", -std::numeric_limits<double>::infinity()},
        {"XDIM 1e-400\n", 0.0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        double value = -7.0;
        EXPECT_EQ(findDouble("XDIM", text.c_str(), textLength(text), value), 1) << c.text;
        EXPECT_EQ(value, c.want) << c.text;
    }
    std::string noNumber = "XDIM meters\n";
    double value = -7.0;
    EXPECT_EQ(findDouble("XDIM", noNumber.c_str(), textLength(noNumber), value), 1);
    EXPECT_EQ(value, -7.0);
}

TEST(FindWord, ReadsOneWordWithoutTheLineEnd) {
    struct Case {
        const char* text;
        const char* want;  // the value starts as "old"
        std::int32_t wantFound;
    };
    const Case cases[] = {
        {"MAPUNITS meters\r\n", "meters", 1},
        {"MAPUNITS\tfeet and more\n", "feet", 1},
        {"MAPUNITS\n\n  inches", "inches", 1},
        {"MAPUNITS  \n", "old", 1},
        {"MAPUNITS", "old", 1},
        {"NCOLS 1\n", "old", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string value = "old";
        EXPECT_EQ(findWord("MAPUNITS", text.c_str(), textLength(text), value), c.wantFound) << c.text;
        EXPECT_EQ(value, c.want) << c.text;
    }
}

TEST(FindWord, LongWordReplacesAShortValue) {
    std::string word(5000, 'w');
    std::string text = "MAPUNITS " + word + "\n";
    std::string value = "x";
    EXPECT_EQ(findWord("MAPUNITS", text.c_str(), textLength(text), value), 1);
    EXPECT_EQ(value, word);
}

// The C library's own scans, which the scanners stand in for, on texts where C libraries agree.
bool libraryDouble(const std::string& text, double& value) { return std::sscanf(text.c_str(), "%lf", &value) == 1; }
bool libraryLong(const std::string& text, long& value) { return std::sscanf(text.c_str(), "%ld", &value) == 1; }

// A NaN's parenthesised suffix is read differently by different C libraries (an unclosed one is a NaN to some and
// no number to others); the scanners' reading of it is in the table below.
bool hasNaNSuffix(const std::string& text) {
    for (std::size_t at = text.find('('); at != std::string::npos; at = text.find('(', at + 1)) {
        if (at >= 3 && startsWithIgnoringAsciiCase(text.c_str() + at - 3, "nan", 3)) {
            return true;
        }
    }
    return false;
}

bool sameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUnread = -7.0;  // the value each case starts from, left as it was when nothing is read

struct DoubleCase {
    const char* text;
    bool wantRead;
    double want;
};

TEST(ScanDouble, ReadsTrickyTextsAsTheScanFormatDoes) {
    const DoubleCase cases[] = {
        {"1e", true, 1.0},
        {"1e+", true, 1.0},
        {"1e+x", true, 1.0},
        {".", false, kUnread},
        {"-.", false, kUnread},
        {"+.5", true, 0.5},
        {".e1", false, kUnread},
        {"0x", false, kUnread},
        {"0x1p", true, 1.0},
        {"0x.p1", true, 0.0},
        {"0x1.8p1", true, 3.0},
        {"0X1P-2", true, 0.25},
        {"inf", true, kInf},
        {"INFINITY", true, kInf},
        {"infin", false, kUnread},
        {"infx", true, kInf},
        {"in", false, kUnread},
        {"infinit", false, kUnread},
        {"-inf", true, -kInf},
        {"+infinity", true, kInf},
        {"nan", true, kNaN},
        {"nan(abc)", true, kNaN},
        {"-nan", true, -kNaN},
        {"na", false, kUnread},
        {"naN(", true, kNaN},  // an unclosed NaN suffix: the NaN is read, the parenthesis not
        {"nan(abc", true, kNaN},
        {"-nan(1)x", true, -kNaN},
        {"1.5e3x", true, 1500.0},
        {"0x1g", true, 1.0},
        {"1.", true, 1.0},
        {"00012", true, 12.0},
        {"+-1", false, kUnread},
        {"0xp3", false, kUnread},
        {"0x.8", true, 0.5},
        {"1e-400", true, 0.0},
        {"1e400", true, kInf},
        {"0x1.fffffffffffff8p1023", true, kInf},
        {"4.9e-324", true, 0x0.0000000000001p-1022},
        {"2.4e-324", true, 0.0},
        {"1,5", true, 1.0},
        {"0x.", true, 0.0},
        {"0x.g", true, 0.0},
        {"-0x1p3", true, -8.0},
        {"0x1.p", true, 1.0},
        {"0x1.p+", true, 1.0},
        {"0x1e", true, 30.0},
        {"0xg", false, kUnread},
        {"0x0", true, 0.0},
        {"-0x.p1", true, -0.0},
        {"0x1p-2000", true, 0.0},
        {"0x1p2000", true, kInf},
        {"1e-5000000000000000000000", true, 0.0},
        {"1e5000000000000000000000", true, kInf},
        {"-0", true, -0.0},
        {".5.5", true, 0.5},
        {"1e+-3", true, 1.0},
        {"  \n\t 5", true, 5.0},
        {"\v5", true, 5.0},
        {"0x.P", true, 0.0},
        {"5e", true, 5.0},
        {"123456789012345678901234567890", true, 0x1.8ee90ff6c373ep+96},
        {"0.000000000000000000000000000000000000000000001e-300", true, 0.0},
        {"1797693134862315708145274237317043567981e269", true, 0x1.fffffffffffffp+1023},
        {"1797693134862315708145274237317043567981e270", true, kInf},
        {"0.1", true, 0x1.999999999999ap-4},
        {"3.14159265358979323846264338327950288", true, 0x1.921fb54442d18p+1},
        {"2.2250738585072011e-308", true, 0x0.fffffffffffffp-1022},
        {"0x1.0000000000001p0", true, 0x1.0000000000001p+0},
        {"0x1.00000000000008p0", true, 1.0},  // a tie rounds to even
        {"", false, kUnread},
    };
    for (const DoubleCase& c : cases) {
        double have = kUnread;
        bool haveRead = scanDouble(c.text, have) != nullptr;
        EXPECT_EQ(haveRead, c.wantRead) << "text \"" << c.text << "\"";
        EXPECT_TRUE(sameDouble(have, c.want)) << "text \"" << c.text << "\": have " << have << ", want " << c.want;
    }
}

// Random texts over the characters that matter to numbers, against the library's scans where C libraries agree.
TEST(ScanNumbers, AgreeWithTheLibraryScanOnRandomTexts) {
    const std::string alphabet = "0123456789.eEpPxX+-infatyINFATY( )\t\n\rabcdef";
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> size(0, 14);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        for (int i = size(random); i > 0; --i) {
            text += alphabet[pick(random)];
        }
        if (hasNaNSuffix(text)) {
            continue;
        }
        double wantDouble = -7.0;
        double haveDouble = -7.0;
        bool wantRead = libraryDouble(text, wantDouble);
        ASSERT_EQ(scanDouble(text.c_str(), haveDouble) != nullptr, wantRead) << "text \"" << text << "\"";
        ASSERT_TRUE(sameDouble(haveDouble, wantDouble)) << "text \"" << text << "\"";

        long wantLong = -7;
        std::int32_t haveLong = -7;
        wantRead = libraryLong(text, wantLong);
        ASSERT_EQ(scanLong(text.c_str(), haveLong) != nullptr, wantRead) << "text \"" << text << "\"";
        if (wantLong >= std::numeric_limits<std::int32_t>::min() &&
            wantLong <= std::numeric_limits<std::int32_t>::max()) {
            ASSERT_EQ(haveLong, wantLong) << "text \"" << text << "\"";
        }
    }
}

}  // namespace
}  // namespace kaspotrd::rules
