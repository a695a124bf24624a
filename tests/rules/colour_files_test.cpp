// The colour table text as the module reads it (256 lines in their order after its "!" comments) and a ".clr" as
// GDAL's own reader reads it (the entries its lines name). The .clr cases were checked against GDAL 3.6's reader.
#include "kaspotrd_rules/colour_files.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kaspotrd::rules {
namespace {

// count lines "i i (255-i) (i*7)", each ended by lineEnd.
std::string entryLines(int count, const char* lineEnd = "\n") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Blue wraps at 256 to stay within a byte: entry 37 has 259 - 256 = 3, giving the line "37
        // 37 218 3".
        text += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(255 - i) + " " +
                std::to_string((i * 7) % 256) + lineEnd;
    }
    return text;
}

// Recomputes each colour from its index by the formula of entryLines, so it suits only a table
// filled from all 256 lines.
bool holdsEntryLines(const ModuleColours& colours) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const ModuleColour& colour = colours[i];
        if (std::size_t{colour.red} != i || std::size_t{colour.green} != 255 - i ||
            std::size_t{colour.blue} != (i * 7) % 256) {
            return false;
        }
    }
    return true;
}

TEST(ModuleColours, CountTheLinesEndedByALineFeedAfterTheComments) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t counted;
        std::size_t commentLines;
        bool entries = true;  // false: no entry lines at all, a comment line having no line feed
    };
    const std::string table = entryLines(256);
    // Only a line feed completes a line: 255 full lines and an unfinished one count 255, and
    // carriage returns alone count 0. Counting stops at 256 or at a zero byte, whichever comes
    // first.
    const Case cases[] = {
        {"256 lines", table, 256, 0},
        {"comment lines first", "! title\n!\n" + table, 256, 2},
        {"carriage return and line feed", entryLines(256, "\r\n"), 256, 0},
        {"lines after the 256th", table + "256 1 1 1\ntext", 256, 0},
        {"a short file", "! classes\n" + entryLines(16), 16, 1},
        {"the last line without a line feed", entryLines(255) + "255 0 0 0", 255, 0},
        {"carriage returns alone", entryLines(256, "\r"), 0, 0},
        {"the text ends at a zero byte", entryLines(100) + std::string(1, '\0') + entryLines(156), 100, 0},
        {"a comment without a line feed", "! a\n! b", 0, 1, false},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        ModuleColours colours{};
        EXPECT_EQ(readModuleColours(c.text.c_str(), colours), c.counted) << c.name;
        // A shorter count leaves later entries unfilled, so the colours are compared only for a
        // full table.
        if (c.counted == moduleColourEntries) {
            EXPECT_TRUE(holdsEntryLines(colours)) << c.name;
        }
        const ModuleEntryLines lines = moduleEntryLines(c.text.c_str());
        EXPECT_EQ(lines.commentLines, c.commentLines) << c.name;
        // Empty text still yields a non-null start of its entry lines; only a comment that never
        // reaches a line feed yields null.
        EXPECT_EQ(lines.first != nullptr, c.entries) << c.name;
    }
}

TEST(ModuleColours, TakeEachLineInOrderCarryingWhatItsScanDoesNotReach) {
    // Entry 0 names index 9; 1 keeps the low 8 bits; 2 stops at x; 3 reads its blue from the next line; 4 is
    // that line again; 5 is no comment and repeats 4; 6 saturates before the low 8 bits are taken.
    const std::string text =
        "!\n9 1 2 3 extra\n1 300 -1 256\n2 7 x 9\n3 4 5\n4 6 6 6\n! 7 7 7\n"
        "6 99999999999 -99999999999 4294967296\n" +
        entryLines(256).substr(entryLines(7).size());
    ModuleColours colours{};
    ASSERT_EQ(readModuleColours(text.c_str(), colours), moduleColourEntries);
    // Entry 1 keeps 300 - 256 = 44, 255 for -1 and 0 for 256. Entry 2 takes red 7, then carries
    // green 255 and blue 0 over from entry 1. In entry 6 the values are first held to the 32-bit
    // range: 4294967296 becomes 2147483647, whose low 8 bits are 255, where the unheld number
    // would give 0.
    const ModuleColour want[] = {{1, 2, 3}, {44, 255, 0}, {7, 255, 0}, {4, 5, 4}, {6, 6, 6}, {6, 6, 6}, {255, 0, 255}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(colours[i].red, want[i].red) << "entry " << i;
        EXPECT_EQ(colours[i].green, want[i].green) << "entry " << i;
        EXPECT_EQ(colours[i].blue, want[i].blue) << "entry " << i;
    }
    // The "!" line after the first entry took up place 5, so the generated lines, cut to begin
    // with number 7, fall on their own indexes again.
    EXPECT_EQ(colours[7].red, 7);
}

TEST(ClrNumber, IsAtoiWhereLongHas64Bits) {
    // The word is read as a 64-bit number and then cut to its low 32 bits: 4294967299 is 2^32 + 3
    // and gives 3. Twenty nines stop at the 64-bit maximum, whose low half is all ones, hence -1;
    // the negative one stops at the minimum, whose low half is 0.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", 0},
        {"abc", 0},
        {"-12x", -12},
        {"+7", 7},
        {"\v7", 7},
        {"+-3", 0},
        {"2147483648", INT32_MIN},
        {"4294967299", 3},
        {"-4294967297", -1},
        {"99999999999999999999", -1},
        {"-99999999999999999999", 0},
    };
    for (const auto& [word, value] : cases) {
        EXPECT_EQ(clrNumber(word), value) << word;
    }
}

std::string entriesText(const std::vector<ClrEntry>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ClrEntry& e = entries[i];
        // Entries with four zeros are left out as unset. A black entry set by a line would still
        // be shown, because its alpha is 255.
        if (e.red != 0 || e.green != 0 || e.blue != 0 || e.alpha != 0) {
            text += std::to_string(i) + ":" + std::to_string(e.red) + "," + std::to_string(e.green) + "," +
                    std::to_string(e.blue) + "," + std::to_string(e.alpha) + " ";
        }
    }
    return text + "of " + std::to_string(entries.size());
}

TEST(ClrEntries, SetTheEntryEachLineNamesAndRunToTheHighest) {
    struct Case {
        const char* name;
        std::string text;
        const char* entries;  // the entries set, then how many there are
    };
    const Case cases[] = {
        {"sparse", "0 1 2 3\n10 4 5 6\n", "0:1,2,3,255 10:4,5,6,255 of 11"},
        {"descending", "2 1 1 1\n1 2 2 2\n0 3 3 3\n", "0:3,3,3,255 1:2,2,2,255 2:1,1,1,255 of 3"},
        {"a later line overrides", "1 1 1 1\n1 2 2 2\n", "1:2,2,2,255 of 2"},
        {"comments and short lines", "# 5 1 1 1\n! 6 1 1 1\n3 1 1\n\n 2 1 1 1\n", "2:1,1,1,255 of 3"},
        {"entries outside 0 to 65535", "65536 1 1 1\n-1 1 1 1\n99999999999 1 1 1\n1 1 1 1\n", "1:1,1,1,255 of 2"},
        {"the highest entry", "65535 1 2 3\n", "65535:1,2,3,255 of 65536"},
        {"colours as 16-bit integers", "0 70000 -1 65535 extra\n", "0:4464,-1,-1,255 of 1"},
        {"words as atoi reads them", "abc 1 2 3\n3x 4 5 6\n\"5 9\" 7 8 9\n4294967300 1 1 1\n",
         "0:1,2,3,255 3:4,5,6,255 4:1,1,1,255 5:7,8,9,255 of 6"},
        {"the last line without a line feed", "0 1 1 1\n1 2 2 2", "0:1,1,1,255 1:2,2,2,255 of 2"},
        {"carriage returns", "0 1 1 1\r\n1 2 2 2\r2 3 3 3", "0:1,1,1,255 1:2,2,2,255 2:3,3,3,255 of 3"},
        {"a zero byte ends its line only", std::string("1 4 5 6\0 junk\n2 7 8 9\n", 22),
         "1:4,5,6,255 2:7,8,9,255 of 3"},
        {"empty", "", "of 0"},
    };
    for (const Case& c : cases) {
        // The length is passed along, so text after a zero byte is still read, unlike
        // readModuleColours, which gets only a pointer and stops there.
        EXPECT_EQ(entriesText(clrEntries(c.text.data(), c.text.size())), c.entries) << c.name;
    }
}

}  // namespace
}  // namespace kaspotrd::rules
