// Colour table files: which file is read, how its lines become entries, and the grey ramp otherwise.
#include "reader/color_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>

#include "support/fault_injection.h"
#include "support/reader_harness.h"

namespace kaspotrd {
namespace {

using testing::ReaderHarness;

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(KASPOTRD_FIXTURE_DIR) + "/" + name, std::ios::binary);
    // The fatal ASSERT macros need a function returning void, so a missing fixture is recorded
    // here and the caller goes on with an empty string.
    EXPECT_TRUE(file) << "fixture " << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ColorTable greyRamp() {
    ColorTable table;
    fillGreyRamp(table);
    return table;
}

std::string entriesText(const ColorTable& table) {
    std::ostringstream out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ColorEntry& e = table[i];
        // The casts print each channel as a number; a std::uint8_t would go out as a character.
        out << i << ":" << int(e.red) << "," << int(e.green) << "," << int(e.blue) << "," << int(e.filler) << " ";
    }
    return out.str();
}

// 256 entry lines "i i (255-i) (i*7)" with the given line end.
std::string distinctTable(const char* lineEnd = "\n", int lines = 256) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(255 - i) + " " +
                std::to_string((i * 7) % 256) + lineEnd;
    }
    return text;
}

ColorTable distinctEntries() {
    ColorTable table;
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] =
            ColorEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>((i * 7) % 256), 255};
    }
    return table;
}

TEST(ParseColorTable, ReproducesTheWorkedExample) {
    std::string text = fixture("worked_example.clr");
    ColorTable table{};
    ASSERT_TRUE(parseColorTable(text.c_str(), table));
    ColorTable want;
    const ColorEntry first[9] = {{0, 0, 0, 255},    {255, 0, 0, 255},  {44, 255, 0, 255},
                                 {10, 255, 0, 255}, {1, 2, 5, 255},    {9, 9, 9, 255},
                                 {20, 30, 40, 255}, {20, 30, 40, 255}, {20, 30, 40, 255}};
    for (std::size_t i = 0; i < 256; ++i) {
        auto k = static_cast<std::uint8_t>(i);
        // From entry 9 on the expected colours are a grey equal to the index, so entry 9 is {9, 9,
        // 9, 255}.
        want[i] = i < 9 ? first[i] : ColorEntry{k, k, k, 255};
    }
    EXPECT_EQ(entriesText(table), entriesText(want));

    text.pop_back();  // without the last line feed only 255 entries count
    EXPECT_FALSE(parseColorTable(text.c_str(), table));
}

TEST(ParseColorTable, NeedsAll256LinesEachEndedByALineFeed) {
    struct Case {
        const char* name;
        std::string text;
        bool wantLoaded;
    };
    const std::string table = distinctTable();
    // Comment lines before the table do not count towards the 256, and what follows the 256th line
    // feed is ignored, which is why a 257th line does no harm. The zero byte ends the C string
    // after 100 characters, far short of 256 lines.
    const Case cases[] = {
        {"plain", table, true},
        {"with comments", "! one\n!two\n" + table, true},
        {"carriage return and line feed", distinctTable("\r\n"), true},
        {"257 lines", table + "999 1 1 1\n", true},
        {"text after the table", table + "garbage", true},
        {"255 lines", distinctTable("\n", 255), false},
        {"carriage returns alone", distinctTable("\r"), false},
        {"comments only", "! a\n! b\n", false},
        {"comment without a line feed", "! a", false},
        {"empty", "", false},
        {"zero byte inside", table.substr(0, 100) + std::string(1, '\0') + table.substr(100), false},
    };
    for (const Case& c : cases) {
        ColorTable parsed{};
        EXPECT_EQ(parseColorTable(c.text.c_str(), parsed), c.wantLoaded) << c.name;
        // What a failed parse leaves in the table is not checked, so callers should not rely on
        // it.
        if (c.wantLoaded) {
            EXPECT_EQ(entriesText(parsed), entriesText(distinctEntries())) << c.name;
        }
    }
}

TEST(ParseColorTable, PlacesEntriesByLineAndKeepsTheLow8BitsOfEachColour) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        // For i = 10 the line is "245 266 -246 10". The low 8 bits of 266 and of -246 are both 10,
        // so all three channels come out as 10.
        text += std::to_string(255 - i) + " " + std::to_string(i + 256) + " " + std::to_string(i - 256) + " " +
                std::to_string(i) + "\n";  // indices counting down
    }
    ColorTable parsed{};
    ASSERT_TRUE(parseColorTable(text.c_str(), parsed));
    for (int i = 0; i < 256; ++i) {
        // Placing entries by the index written in the line would put 255 - i here.
        EXPECT_EQ(parsed[static_cast<std::size_t>(i)].red, i) << "entry " << i;
        EXPECT_EQ(parsed[static_cast<std::size_t>(i)].green, i) << "entry " << i;
        EXPECT_EQ(parsed[static_cast<std::size_t>(i)].blue, i) << "entry " << i;
    }
    // Beyond the 32-bit range a colour saturates first: 2147483647 keeps 255, -2147483648 keeps 0.
    std::string huge =
        "0 99999999999 -99999999999 4294967296\n" + distinctTable().substr(distinctTable().find('\n') + 1);
    ASSERT_TRUE(parseColorTable(huge.c_str(), parsed));
    EXPECT_EQ(parsed[0].red, 255);
    EXPECT_EQ(parsed[0].green, 0);
    // This channel tells saturating from wrapping: the low 8 bits of 4294967296 are 0, but
    // saturated to 2147483647 it gives 255.
    EXPECT_EQ(parsed[0].blue, 255);
}

// Opens a one-band image with the given side files and answers its colour table.
struct OpenedTable {
    // What open answered: 1 for success, 0 for failure.
    std::int32_t opened;
    ColorTable table;
};
// A null argument writes no file, while an empty string writes an empty one, and the two lead to
// different results. The side files must be there before open runs. The table is copied into the
// result because the harness and its reader are gone on return.
OpenedTable openWithSideFiles(const char* clr, const char* pal, const std::string& imageExtension = ".bil") {
    ReaderHarness image("NCOLS 1\nNROWS 1\n", {0}, imageExtension);
    if (clr != nullptr) {
        image.dir.write("scene.clr", clr);
    }
    if (pal != nullptr) {
        image.dir.write("scene.pal", pal);
    }
    std::int32_t opened = image.open();
    return {opened, image.reader->currentDescription().colorTable};
}

TEST(LoadColorTable, ReadsTheClrFileElseThePalFileElseTheGreyRamp) {
    const std::string table = distinctTable();
    // One byte more than 1 MiB, which is 1048576.
    const std::string huge(1048577, '!');
    struct Case {
        const char* name;
        const char* clr;
        const char* pal;
        bool wantDistinct;  // else the grey ramp
    };
    // The choice of file rests on whether .clr exists, not on whether it parses: a .clr that is
    // empty, short or too large gives the grey ramp even with a good .pal beside it. None of these
    // makes the open fail.
    const Case cases[] = {
        {"no table file", nullptr, nullptr, false},
        {".clr only", table.c_str(), nullptr, true},
        {".pal only", nullptr, table.c_str(), true},
        {"both: only .clr is read", table.c_str(), "garbage", true},
        {"an empty .clr does not lead to .pal", "", table.c_str(), false},
        {"a short .clr does not lead to .pal", "0 1 2 3\n", table.c_str(), false},
        {"a .clr over 1 MiB does not lead to .pal", huge.c_str(), table.c_str(), false},
    };
    for (const Case& c : cases) {
        OpenedTable opened = openWithSideFiles(c.clr, c.pal);
        EXPECT_EQ(opened.opened, 1) << c.name;
        EXPECT_EQ(entriesText(opened.table), entriesText(c.wantDistinct ? distinctEntries() : greyRamp())) << c.name;
    }
    OpenedTable img = openWithSideFiles(table.c_str(), nullptr, ".img");
    EXPECT_EQ(entriesText(img.table), entriesText(distinctEntries())) << "the image's own extension plays no part";
}

TEST(LoadColorTable, AClrThatIsNoRegularFileCountsAsAbsent) {
    ReaderHarness image("NCOLS 1\nNROWS 1\n", {0});
    ASSERT_TRUE(image.dir.makeSpecialFile("scene.clr"));
    // A good .pal is what tells the outcomes apart: had the special file counted as the .clr, the
    // grey ramp would come out instead.
    image.dir.write("scene.pal", distinctTable());
    ASSERT_EQ(image.open(), 1) << "and the open does not block";
    EXPECT_EQ(entriesText(image.reader->currentDescription().colorTable), entriesText(distinctEntries()));
}

TEST(LoadColorTable, MemoryExhaustionFailsTheOpenWithTheGreyRampAndFileErrorsPassToOpen) {
    for (testing::OsCall failing : {testing::OsCall::allocateZeroed, testing::OsCall::queryLength}) {
        testing::FaultScope faults;
        {
            ReaderHarness image("NCOLS 1\nNROWS 1\n", {0});
            image.dir.write("scene.clr", distinctTable());
            // Counting to 2 lets the header load normally, so the failure falls on the colour
            // table and not on recognition of the image.
            testing::failNthCall(failing, 2);  // the header's comes first, then the colour table's
            EXPECT_EQ(image.open(), 0) << testing::osCallName(failing);
            EXPECT_EQ(image.reader->currentDescription().colorCount, 256);
            EXPECT_EQ(entriesText(image.reader->currentDescription().colorTable), entriesText(greyRamp()));
        }
        // The inner block has destroyed the harness and its reader by now, so a resource still
        // counted here was leaked on the failure path.
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << testing::osCallName(failing);
    }
}

TEST(LoadColorTable, EveryRunStartsFromTheGreyRamp) {
    ReaderHarness image("NCOLS 1\nNROWS 1\n", {0});
    image.dir.write("scene.clr", distinctTable());
    ASSERT_EQ(image.open(), 1);
    EXPECT_EQ(entriesText(image.reader->currentDescription().colorTable), entriesText(distinctEntries()));
    // With the file gone before the second open, entries left over from the first would show up in
    // the last comparison.
    std::remove(image.dir.path("scene.clr").c_str());
    ASSERT_EQ(image.open(), 1);
    EXPECT_EQ(entriesText(image.reader->currentDescription().colorTable), entriesText(greyRamp()));
}

}  // namespace
}  // namespace kaspotrd
