// The colour table text as the module reads it, and a ".clr" as GDAL's own reader reads it.
#include "kaspotrd_rules/colour_files.h"

#include <cstring>

#include "kaspotrd_rules/number_scan.h"
#include "kaspotrd_rules/reader_lines.h"

namespace kaspotrd::rules {

namespace {

// The entries GDAL's reader sets from a ".clr": 0 to 65535.
constexpr std::int32_t clrEntryLimit = 65536;

constexpr std::uint8_t lowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Scans up to four integers from line, as "%d %d %d %d" does: stops at the first that cannot be read, and
// may reach past the end of the line.
void scanEntryLine(const char* line, std::int32_t (&values)[4]) {
    const char* position = line;
    for (std::int32_t& value : values) {
        position = scanLong(position, value);
        if (position == nullptr) {
            return;
        }
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ModuleEntryLines moduleEntryLines(const char* text) {
    ModuleEntryLines lines{text, 0};
    while (*lines.first == '!') {
        const char* lineFeed = std::strchr(lines.first, '\n');
        if (lineFeed == nullptr) {
            return ModuleEntryLines{nullptr, lines.commentLines};
        }
        lines.first = lineFeed + 1;
        ++lines.commentLines;
    }
    return lines;
}

std::size_t readModuleColours(const char* text, ModuleColours& colours) {
    const char* position = moduleEntryLines(text).first;
    if (position == nullptr) {
        return 0;
    }
    std::int32_t values[4] = {0, 0, 0, 0};  // index (unused), red, green, blue, carried from entry to entry
    std::size_t counted = 0;
    for (ModuleColour& colour : colours) {
        scanEntryLine(position, values);
        colour = ModuleColour{lowByte(values[1]), lowByte(values[2]), lowByte(values[3])};
        position = std::strchr(position, '\n');
        if (position == nullptr) {
            return counted;
        }
        ++position;
        ++counted;
    }
    return counted;
}

std::int32_t clrNumber(const std::string& word) {
    const char* p = skipSpace(word.c_str());
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // strtol's long saturates at its limits; the magnitude stops there before it could overflow.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (; isDigit(*p); ++p) {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    const std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;  // the long in two's complement
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

namespace {

// The words of a ".clr" line GDAL's reader takes (four or more, the line not begun by "#" or "!"); empty for one
// it passes over.
std::vector<std::string> takenClrWords(const std::string& line) {
    if (line.empty() || line[0] == '#' || line[0] == '!') {
        return {};
    }
    std::vector<std::string> words = quotedWords(line, " \t");
    return words.size() >= 4 ? words : std::vector<std::string>();
}

}  // namespace

std::optional<ClrLine> readClrLine(const std::string& line) {
    const std::vector<std::string> words = takenClrWords(line);
    if (words.empty()) {
        return std::nullopt;
    }
    const std::int32_t entry = clrNumber(words[0]);
    if (entry < 0 || entry >= clrEntryLimit) {
        return std::nullopt;
    }
    return ClrLine{
        entry, ClrEntry{static_cast<std::int16_t>(clrNumber(words[1])), static_cast<std::int16_t>(clrNumber(words[2])),
                        static_cast<std::int16_t>(clrNumber(words[3])), 255}};
}

bool clrNamesValuesPastTable(const char* text, std::size_t length) {
    for (const std::string& line : textFileLines(text, length)) {
        const std::vector<std::string> words = takenClrWords(line);
        if (!words.empty()) {
            const std::int32_t entry = clrNumber(words[0]);
            if (entry < 0 || entry >= clrEntryLimit) {
                return true;
            }
        }
    }
    return false;
}

std::vector<ClrEntry> clrEntries(const char* text, std::size_t length) {
    std::vector<ClrEntry> entries;
    for (const std::string& line : textFileLines(text, length)) {
        if (const std::optional<ClrLine> read = readClrLine(line)) {
            const auto index = static_cast<std::size_t>(read->entry);
            if (index >= entries.size()) {
                entries.resize(index + 1);
            }
            entries[index] = read->colour;
        }
    }
    return entries;
}

}  // namespace kaspotrd::rules
