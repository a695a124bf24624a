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

struct HeaderKeys {
    rules::RasterLayout layout;    // NCOLS, NROWS, NBITS, NBANDS and the row sizes, with the module's defaults
    bool bigEndian = true;         // BYTEORDER: I or L little-endian, anything else (M, MOTOROLA) big-endian
    bool signedSamples = false;    // PIXELTYPE SIGNEDINT
    std::optional<double> noData;  // NODATA or NODATA_VALUE
    std::optional<rules::GeoTransform> geoTransform;  // as GDAL's own reader gives it; none: a world file may
};

// The keys of the header at headerPath; empty, with the reason in error, when it is no regular file, cannot be
// read, is longer than the 1 MiB the module reads, lacks NCOLS or NROWS, or describes samples the module does
// not deliver as they are (host::encodingRefusal: a LAYOUT other than BIL, PIXELTYPE FLOAT), or has a
// georeferencing key GDAL's own reader might read otherwise.
std::optional<HeaderKeys> readHeaderKeys(const std::string& headerPath, std::string& error);

// The same from a zero-terminated header text of textLength bytes.
std::optional<HeaderKeys> scanHeaderKeys(const char* text, std::int32_t textLength, std::string& error);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_HEADER_KEYS_H
