// Colour table files.
#include "reader/color_table.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "kaspotrd_rules/number_scan.h"
#include "kaspotrd_rules/side_files.h"
#include "platform/read_only_file.h"
#include "platform/side_file.h"

namespace kaspotrd {

namespace {

constexpr std::uint8_t lowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Scans up to four integers from line, as "%d %d %d %d" does: stops at the first that cannot be read, and
// may reach past the end of the line.
void scanEntryLine(const char* line, std::int32_t (&values)[4]) {
    const char* position = line;
    for (std::int32_t& value : values) {
        position = rules::scanLong(position, value);
        if (position == nullptr) {
            return;
        }
    }
}

platform::ReadOnlyFile openSideFile(KaFileStream& stream, const char* extension) {
    std::optional<std::string> path = platform::seamSidePath(stream.pathName(), extension);
    return path ? platform::ReadOnlyFile::open(*path) : platform::ReadOnlyFile();
}

}  // namespace

void fillGreyRamp(ColorTable& table) {
    for (std::uint32_t i = 0; i < colorTableSize; ++i) {
        auto grey = static_cast<std::uint8_t>(i);
        table[i] = ColorEntry{grey, grey, grey, 255};
    }
}

bool parseColorTable(const char* text, ColorTable& table) {
    const char* position = text;
    while (*position == '!') {
        position = std::strchr(position, '\n');
        if (position == nullptr) {
            return false;
        }
        ++position;
    }
    std::int32_t values[4] = {0, 0, 0, 0};  // index (unused), red, green, blue, carried from entry to entry
    for (ColorEntry& entry : table) {
        scanEntryLine(position, values);
        entry = ColorEntry{lowByte(values[1]), lowByte(values[2]), lowByte(values[3]), 255};
        position = std::strchr(position, '\n');
        if (position == nullptr) {
            return false;
        }
        ++position;
    }
    return true;
}

LoadedText loadColorTableText(KaFileStream& stream) {
    platform::ReadOnlyFile file;
    for (const char* extension : rules::colorTableExtensions) {
        file = openSideFile(stream, extension);
        if (file.isOpen()) {
            break;
        }
    }
    return loadOpenedTextFile(std::move(file));
}

}  // namespace kaspotrd
