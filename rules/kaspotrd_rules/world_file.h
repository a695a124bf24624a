// A world file beside an image, read as GDAL's world file reader reads it, so that a host takes from it the place
// GDAL shows, or none where GDAL might read it otherwise.
//
// GDAL takes the first 100 lines (line breaks as reader_lines.h's textFileLines) and stops at the first line of
// 100 bytes or more, counting bytes past a zero byte. It skips lines that are blank once blanks and tabs are
// trimmed and reads the next six as numbers: the pixel's width, its column rotation, its row rotation, its
// (negative) height, and the x and y of the centre of the upper left pixel. Later lines are not read. Fewer
// than six, or a pixel without width (first and third numbers zero) or without height (second and fourth), is
// no world file, and GDAL tries the next name.
#ifndef KASPOTRD_RULES_WORLD_FILE_H
#define KASPOTRD_RULES_WORLD_FILE_H

#include <cstddef>
#include <optional>
#include <string>

#include "kaspotrd_rules/georeferencing.h"

namespace kaspotrd::rules {

struct WorldFile {
    bool certain = true;                       // false: a line GDAL's reader might read otherwise (why says which)
    std::optional<GeoTransform> geoTransform;  // none: no world file to GDAL, which tries the next name
    std::string why;
};

// The world file text of length bytes, zero bytes included. Each of the six lines must be one plain decimal
// number (reader_lines.h's plainDecimal) of a finite value: GDAL also reads a comma as the decimal point, a
// number followed by other text, hexadecimal numbers, infinities and words (as zero), and such a line makes the
// reading uncertain. The geotransform's origin is the corner of the upper left pixel, as GDAL computes it.
WorldFile readWorldFile(const char* text, std::size_t length);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_WORLD_FILE_H
