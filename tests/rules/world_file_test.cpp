// World files as GDAL 3.6's world file reader takes them (each expected transform is what GDAL showed for the
// text beside a ".bil" through its own reader of the header family), and the lines it would read otherwise.
#include "kaspotrd_rules/world_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kaspotrd::rules {
namespace {

// World file texts are run through readWorldFile from a table, and each must end in one of three
// ways. A placed text is certain and has a transform, a text that makes no world file is certain
// and has none, and an uncertain one has no transform but a reason in why. The table builds its
// texts mostly from a first line and the shared lastFive, and many of them must give the same
// transform, utm.
enum class Want { placed, noWorldFile, uncertain };

struct Case {
    const char* name;
    std::string text;
    Want want;
    GeoTransform transform;  // when placed
};

// Lines two to six of a world file; a case puts its own first number before them. It must stay
// above the table, which copies it during initialization in order of definition.
const std::string lastFive = "0\n0\n-30\n500015\n5200045\n";
// The file names the centre of the first pixel and the transform its corner, half a pixel away:
// 500015 - 30 / 2 = 500000 and 5200045 + 30 / 2 = 5200060.
const GeoTransform utm = {500000, 30, 0, 5200060, 0, -30};

// With rotation both terms shift the corner: x is 500015 - 15 + 2 = 500002, y is 5200045 - 2.5 +
// 15 = 5200057.5. The file's second and third numbers become the transform's fifth and third. In
// the zero byte case the literal is split because "\012" would be one octal escape, and its 6
// counts the bytes up to the line feed. The limits are tried from both sides: 94 blank lines and
// six numbers make 100 lines, and 93 blanks and seven digits make a last line of 100 bytes.
const Case cases[] = {
    {"plain", "30\n" + lastFive, Want::placed, utm},
    {"rotated", "30\n5\n-4\n-30\n500015\n5200045\n", Want::placed, {500002, 30, -4, 5200057.5, 5, -30}},
    {"blank lines and blanks around", "\n 30\t\n\n\t0 \n  \n0\n-30\n500015\n\t\n5200045", Want::placed, utm},
    {"lines past the sixth unread", "30\n" + lastFive + "7\nnot a number\n", Want::placed, utm},
    {"any line break", "30\r\n0\r0\n\r-30\r\n500015\r5200045\r", Want::placed, utm},
    {"exponents, signs, bare points", "3e1\n.0\n0.\n-3E+1\n+5.00015e5\n5200045\n", Want::placed, utm},
    {"a zero byte ends the line's text",
     std::string("30\0"
                 "12\n",
                 6) +
         lastFive,
     Want::placed, utm},
    {"no width but a rotation", "0\n5\n4\n-30\n500015\n5200045\n", Want::placed, {500013, 0, 4, 5200057.5, 5, -30}},
    {"94 blank lines, the sixth number on line 100", std::string(94, '\n') + "30\n" + lastFive, Want::placed, utm},
    {"a 99-byte line", "3" + std::string(98, '0') + "\n" + lastFive, Want::placed, {-1.5e98, 3e98, 0, 5200060, 0, -30}},
    {"five numbers", "30\n0\n0\n-30\n500015\n", Want::noWorldFile, {}},
    {"empty", "", Want::noWorldFile, {}},
    {"no width", "0\n" + lastFive, Want::noWorldFile, {}},
    {"no height", "30\n0\n0\n-0\n500015\n5200045\n", Want::noWorldFile, {}},
    {"the sixth number on line 101", std::string(95, '\n') + "30\n" + lastFive, Want::noWorldFile, {}},
    {"a 100-byte line ends the file", "30\n" + std::string(100, ' ') + "\n" + lastFive, Want::noWorldFile, {}},
    // The last line without a break may have a byte more, as GDAL's line reader counts.
    {"a last line of 100 bytes", "30\n0\n0\n-30\n500015\n" + std::string(93, ' ') + "5200045", Want::placed, utm},
    {"a last line of 101 bytes", "30\n0\n0\n-30\n500015\n" + std::string(94, ' ') + "5200045", Want::noWorldFile, {}},
    {"bytes past a zero byte count",
     "30\n" + std::string(1, '\0') + std::string(99, 'x') + "\n" + lastFive,
     Want::noWorldFile,
     {}},
    {"a comma decimal", "30,5\n" + lastFive, Want::uncertain, {}},
    {"a number and more", "30 1\n" + lastFive, Want::uncertain, {}},
    {"a hexadecimal number", "0x10\n" + lastFive, Want::uncertain, {}},
    {"a word", "thirty\n" + lastFive, Want::uncertain, {}},
    {"an infinity", "1e400\n" + lastFive, Want::uncertain, {}},
    {"a form feed is no blank", "\f\n30\n" + lastFive, Want::uncertain, {}},
};

TEST(WorldFile, ReadsSixNumbersAsGdalDoesOrSaysItMightNot) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorldFile world = readWorldFile(c.text.data(), c.text.size());
        EXPECT_EQ(world.certain, c.want != Want::uncertain) << world.why;
        EXPECT_EQ(world.why.empty(), world.certain);
        // Stops the case when a transform is missing or unexpected.
        ASSERT_EQ(world.geoTransform.has_value(), c.want == Want::placed);
        if (world.geoTransform) {
            EXPECT_EQ(*world.geoTransform, c.transform);
        }
    }
}

}  // namespace
}  // namespace kaspotrd::rules
