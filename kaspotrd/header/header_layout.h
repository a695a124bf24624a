// Reading an image's layout from its ".hdr" header text: the eight layout keys, their defaults and derived sizes.
#ifndef KASPOTRD_HEADER_HEADER_LAYOUT_H
#define KASPOTRD_HEADER_HEADER_LAYOUT_H

#include <cstdint>

#include "header/raster_description.h"

namespace kaspotrd {

// Writes the eight layout fields of description from text (zero-terminated, textLength bytes before the zero),
// in header order, each default written before its lookup. False when NCOLS or NROWS is missing: NCOLS's value
// is written then when only NROWS is missing, and no other field.
bool readLayout(const char* text, std::int32_t textLength, RasterDescription& description);

}  // namespace kaspotrd

#endif  // KASPOTRD_HEADER_HEADER_LAYOUT_H
