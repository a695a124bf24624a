// Colour table files.
#include "reader/color_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kaspotrd_rules/colour_files.h"
#include "kaspotrd_rules/side_files.h"
#include "platform/read_only_file.h"
#include "platform/side_file.h"

namespace kaspotrd {

namespace {

// Fills a colour table either with a grey ramp or from the text beside an image.
// loadColorTableText finds and loads that text, and parseColorTable turns it into entries; both
// fills set the fourth byte to 255.
static_assert(rules::moduleColourEntries == colorTableSize, "the rules read one colour table entry a map entry");

platform::ReadOnlyFile openSideFile(KaFileStream& stream, const char* extension) {
    std::optional<std::string> path = platform::seamSidePath(stream.pathName(), extension);
    // A path that cannot be joined gives a closed file, just like one that does not open, so the
    // caller's loop goes on to the next extension.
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
    rules::ModuleColours colours;
    // Parsing into a local first keeps table untouched when entries are missing.
    if (rules::readModuleColours(text, colours) != colorTableSize) {
        return false;
    }
    for (std::size_t i = 0; i < colorTableSize; ++i) {
        table[i] = ColorEntry{colours[i].red, colours[i].green, colours[i].blue, 255};
    }
    return true;
}

LoadedText loadColorTableText(KaFileStream& stream) {
    platform::ReadOnlyFile file;
    for (const char* extension : rules::colorTableExtensions) {
        file = openSideFile(stream, extension);
        // The first file to open ends the search, even if loading then refuses it: an empty ".clr"
        // hides a good ".pal".
        if (file.isOpen()) {
            break;
        }
    }
    return loadOpenedTextFile(std::move(file));
}

}  // namespace kaspotrd
