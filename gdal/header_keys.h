// The header keys the driver needs beyond what the module's interface carries: the row layout (as the module
// reads it), the sample encoding and the georeferencing. Read with the project's own scanners from the ".hdr"
// file beside the image, through GDAL's virtual file layer.
#ifndef KASPOTRD_GDAL_HEADER_KEYS_H
#define KASPOTRD_GDAL_HEADER_KEYS_H

#include <cstdint>
#include <optional>
#include <string>

#include "kaspotrd_rules/georeferencing.h"
#include "kaspotrd_rules/raster_layout.h"

namespace kaspotrd::gdal {

// Beyond the layout, each key as GDAL's own reader of this header family takes it (rules/reader_lines.h).
struct HeaderKeys {
    rules::RasterLayout layout;    // NCOLS, NROWS, NBITS, NBANDS and the row sizes, with the module's defaults
    bool bigEndian = true;         // BYTEORDER: I or L little-endian, anything else (M, MOTOROLA) big-endian
    bool pixelTypeSigned = false;  // PIXELTYPE's word begins with S
    bool signedSamples = false;    // that, or without PIXELTYPE a negative no-data value: Int16 for 16 bits
    bool signedBytes = false;      // byte samples GDAL's own reader takes as signed (Int8, or SIGNEDBYTE before 3.7)
    std::optional<double> noData;  // NODATA or NODATA_VALUE
    std::optional<rules::GeoTransform> geoTransform;  // as GDAL's own reader gives it; none: a world file may
    std::string projectionText;    // the whole header when it has a Projection line: the SRS without a ".prj"
    std::string layoutDifference;  // how the module reads a layout key otherwise than GDAL's reader; empty if alike
};

// The keys of a zero-terminated header text of textLength bytes (zero bytes within it included); empty, with the
// reason in error, when it lacks NCOLS or NROWS, or describes samples the module does not deliver as they are
// (host::encodingRefusal, or GDAL's reader's own LAYOUT and PIXELTYPE: a layout other than BIL, floating-point
// samples), or has a no-data value or georeferencing key that is no plain number.
std::optional<HeaderKeys> scanHeaderKeys(const char* text, std::int32_t textLength, std::string& error);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_HEADER_KEYS_H
