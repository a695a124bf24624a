// The colour table text beside an image (the ".clr", else the ".pal", side_files.h) as the module reads it, and a
// ".clr" as GDAL's own reader of this header family (EHdr) reads it.
//
// The module: the text ends at its first zero byte; any leading lines whose first byte is "!" are comments, each
// ended by a line feed; then come 256 entry lines in their order, each ended by a line feed (a carriage return
// before it does no harm). Entry i is line i, whatever index the line names: its scan, as "%d %d %d %d" reads,
// takes up to four integers (index, red, green, blue), stops at the first it cannot read and may run past the end
// of the line; a colour it does not reach keeps the previous entry's (0 before the first). Each colour is kept as
// its low 8 bits, after a value outside the signed 32-bit range saturates. Fewer than 256 lines: no table.
//
// GDAL's reader: every line (ended by a line feed, a carriage return or both, reader_lines.h) of at least four
// words (split at blanks and tabs, double quotes holding blanks) not begun by "#" or "!" sets the entry its first
// word names, from 0 to 65535, to its next three, each as a 16-bit integer; a later line overrides an earlier one.
// The table runs to the highest entry set, entries no line sets being (0, 0, 0, 0). A word is read as the C
// library's atoi reads it where long has 64 bits: an optional sign and decimal digits, anything after them left,
// no digits 0, and of a number beyond 64 bits the nearest limit, of which the low 32 bits are taken.
#ifndef KASPOTRD_RULES_COLOUR_FILES_H
#define KASPOTRD_RULES_COLOUR_FILES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kaspotrd::rules {

// The entries of the module's colour table, one an entry line.
inline constexpr std::size_t moduleColourEntries = 256;

struct ModuleColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

using ModuleColours = std::array<ModuleColour, moduleColourEntries>;

// Where the module's entry lines begin in a colour table text.
struct ModuleEntryLines {
    const char* first = nullptr;  // past the comment lines; null when a comment line has no line feed
    std::size_t commentLines = 0;
};

// The module's entry lines of the zero-terminated text: past its leading "!" comment lines.
ModuleEntryLines moduleEntryLines(const char* text);

// Reads the module's entries of the zero-terminated text into colours and answers how many lines count, each
// ended by a line feed: moduleColourEntries when the table is whole, fewer when the lines run out (colours then
// written only in part). Reads nothing past the text's zero byte and allocates nothing.
std::size_t readModuleColours(const char* text, ModuleColours& colours);

// The number a word of a ".clr" line is to GDAL's reader (atoi where long has 64 bits).
std::int32_t clrNumber(const std::string& word);

// One entry of the table GDAL's reader makes of a ".clr": its colours as 16-bit integers, and in the fourth 255
// for an entry a line sets, 0 for one no line sets.
struct ClrEntry {
    std::int16_t red = 0;
    std::int16_t green = 0;
    std::int16_t blue = 0;
    std::int16_t alpha = 0;
};

// What one line of a ".clr" sets.
struct ClrLine {
    std::int32_t entry = 0;  // 0 to 65535
    ClrEntry colour;
};

// What GDAL's reader takes from one line of a ".clr"; empty for a line it passes over.
std::optional<ClrLine> readClrLine(const std::string& line);

// Whether a ".clr" text of length bytes has a line GDAL's reader takes whose value its table cannot hold
// (negative, or 65536 and more): GDAL's reader then gives the image an attribute table of every such line.
bool clrNamesValuesPastTable(const char* text, std::size_t length);

// The table GDAL's reader makes of a ".clr" text of length bytes, zero bytes included: at most 65536 entries.
std::vector<ClrEntry> clrEntries(const char* text, std::size_t length);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_COLOUR_FILES_H
