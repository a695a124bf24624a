// The geotransform of a header's georeferencing keys, read as GDAL's own reader of this header family (EHdr)
// reads them, so that a file shows with the plug-in where it shows without it.
#ifndef KASPOTRD_RULES_GEOREFERENCING_H
#define KASPOTRD_RULES_GEOREFERENCING_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kaspotrd_rules/reader_lines.h"

namespace kaspotrd::rules {

// Origin x, pixel width, row rotation, origin y, column rotation and the negated pixel height, as GDAL has it.
using GeoTransform = std::array<double, 6>;

struct HeaderGeoreferencing {
    bool certain = true;                       // false: a value GDAL's reader might read otherwise (why says which)
    std::optional<GeoTransform> geoTransform;  // none: every key absent or at its default, so a world file may
    std::string why;
};

// From ULXMAP, ULYMAP, XDIM, YDIM, CELLSIZE, XLLCORNER, XLLCENTER, YLLCORNER and YLLCENTER as GDAL's reader
// takes them from the header's lines (reader_lines.h), in line order, a later line overriding an earlier one,
// for an image of rows rows. Uncertain when a key's value is no plain decimal number.
HeaderGeoreferencing readGeoreferencing(const std::vector<ReaderLine>& lines, std::int32_t rows);

// The same from the header text of textLength bytes, zero bytes included.
HeaderGeoreferencing readGeoreferencingKeys(const char* text, std::int32_t textLength, std::int32_t rows);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_GEOREFERENCING_H
