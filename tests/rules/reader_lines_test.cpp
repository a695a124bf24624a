// The header as GDAL's own reader of this header family reads it: its lines, their words, the value a key takes,
// and the numbers every reader reads alike.
#include "kaspotrd_rules/reader_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kaspotrd::rules {
namespace {

// Header text is cut into lines of words, and keys are then looked up in those lines. linesOf runs
// readerLines on the text, and textsOf keeps just the line texts for the checks on breaks. The
// value and rest-of-line tests pass the same lines on to readerValue and readerLineRest, while the
// number tests hand bare words straight to plainDecimal and plainInteger.
std::vector<ReaderLine> linesOf(const std::string& text) { return readerLines(text.data(), text.size()); }

std::vector<std::string> textsOf(const std::string& text) {
    std::vector<std::string> texts;
    for (const ReaderLine& line : linesOf(text)) {
        texts.push_back(line.text);
    }
    return texts;
}

TEST(ReaderLines, EndAtEitherBreakOrAPairOfThemAndAtAZeroByte) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(textsOf("a\nb\r\nc\n\rd\re"), (Texts{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(textsOf("a\n\nb\r\rc\n"), (Texts{"a", "", "b", "", "c"}));  // two alike are two breaks
    // The explicit length of 6 keeps the bytes after the zero, which a plain literal would lose.
    EXPECT_EQ(textsOf(std::string("a\0b\nc\n", 6)), (Texts{"a", "c"}));   // the zero byte ends a's text only
    EXPECT_EQ(textsOf(""), Texts{});
}

TEST(ReaderLines, StopAfterFiftyLinesAndAtALineLongerThanAThousandBytes) {
    std::string fifty;
    for (int line = 0; line < 51; ++line) {
        fifty += "L" + std::to_string(line) + "\n";
    }
    ASSERT_EQ(linesOf(fifty).size(), 50u);
    EXPECT_EQ(linesOf(fifty).back().text, "L49");
    // A line of 1000 bytes is still taken. One byte more ends the reading there, so the b after it
    // is lost too and a alone remains.
    EXPECT_EQ(linesOf("a\n" + std::string(1000, 'x') + "\nb\n").size(), 3u);
    EXPECT_EQ(linesOf("a\n" + std::string(1001, 'x') + "\nb\n").size(), 1u);
}

TEST(ReaderLines, SplitInWordsAtBlanksAndTabsWithQuotedSpansWhole) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(linesOf("  NODATA\t -9 x\n")[0].words, (Words{"NODATA", "-9", "x"}));
    EXPECT_EQ(linesOf("\"NO DATA\" a\"b c\"d\n")[0].words, (Words{"NO DATA", "ab cd"}));
    // The text is K "a\"b\\c\d": a backslash gives way before a quote or another backslash, but
    // stays before the d.
    EXPECT_EQ(linesOf("K \"a\\\"b\\\\c\\d\"\n")[0].words, (Words{"K", "a\"b\\c\\d"}));
    EXPECT_EQ(linesOf("K \"\" v\n")[0].words, (Words{"K", "v"}));  // an empty quoted span is no word
}

TEST(ReaderValue, IsTheLastLinesSecondWordWhateverTheLetterCase) {
    const std::vector<ReaderLine> lines =
        linesOf("BYTEORDER M\nNODATA 1\nbyteorder I extra\nBYTEORDER\nNODATA_value 2\n");
    // A null result must stop the test here, since the next line dereferences it.
    ASSERT_NE(readerValue(lines, {"BYTEORDER"}), nullptr);
    EXPECT_EQ(*readerValue(lines, {"BYTEORDER"}), "I");  // a line of one word gives none
    EXPECT_EQ(*readerValue(lines, {"NODATA_VALUE", "NODATA"}), "2");
    EXPECT_EQ(readerValue(lines, {"BYTE"}), nullptr);  // whole words only
}

TEST(ReaderLineRest, IsTheFirstLineStartingWithTheKeyAndWhiteSpace) {
    const std::vector<ReaderLine> lines = linesOf(" PIXELTYPE X\nPIXELTYPES Y\npixeltype \tSIGNEDINT \nPIXELTYPE Z\n");
    // The first line is indented and PIXELTYPES has no white space after the key, so the third
    // line matches. The white space before the value goes, the blank after it stays.
    EXPECT_EQ(readerLineRest(lines, "PIXELTYPE"), std::optional<std::string>("SIGNEDINT "));
    EXPECT_EQ(readerLineRest(lines, "NBITS"), std::nullopt);
}

TEST(PlainNumbers, AreWholeDecimalWordsOnly) {
    EXPECT_EQ(plainDecimal("-2.5E1"), -25.0);
    EXPECT_EQ(plainDecimal("+.5"), 0.5);
    EXPECT_EQ(plainDecimal("7."), 7.0);
    // Words such as "1e" or "0x64", which scanDouble reads at least in part, are refused here.
    for (const char* word : {"", ".", "-", "1e", "1e+", "100,5", "0x64", "1.2.3", "nan", "inf", "12a", "e5"}) {
        EXPECT_EQ(plainDecimal(word), std::nullopt) << word;
    }
    EXPECT_EQ(plainInteger("-2147483648"), std::optional<std::int32_t>(INT32_MIN));
    EXPECT_EQ(plainInteger("+2147483647"), std::optional<std::int32_t>(INT32_MAX));
    // Out of range gives no value, where findLong would saturate 2147483648 to 2147483647.
    for (const char* word : {"2147483648", "-2147483649", "99999999999999999999", "3.0", "", "+", "1 "}) {
        EXPECT_EQ(plainInteger(word), std::nullopt) << word;
    }
}

}  // namespace
}  // namespace kaspotrd::rules
