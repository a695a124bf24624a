// Colour table files (".clr", ".pal"): comment lines starting with "!", then 256 lines "index red green blue".
#ifndef KASPOTRD_READER_COLOR_TABLE_H
#define KASPOTRD_READER_COLOR_TABLE_H

#include <array>

#include <kaspotrd80/interfaces.h>
#include "header/raster_description.h"
#include "platform/text_file.h"

namespace kaspotrd {

using ColorTable = std::array<ColorEntry, colorTableSize>;

// Entry i is grey i, with 255 in the fourth byte.
void fillGreyRamp(ColorTable& table);

// Reads the 256 entry lines of text into table, as the rules library reads a colour table text
// (kaspotrd_rules/colour_files.h). False, with table untouched, when fewer than 256 lines are there.
bool parseColorTable(const char* text, ColorTable& table);

// The colour table text beside the stream's image: its ".clr" file, or the ".pal" file when no ".clr" file
// opens. Neither opening is a status; FileError and std::bad_alloc pass to the caller.
LoadedText loadColorTableText(KaFileStream& stream);

}  // namespace kaspotrd

#endif  // KASPOTRD_READER_COLOR_TABLE_H
