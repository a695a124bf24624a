// The record of everything learned about one GeoSPOT image: layout, resolution, band order and colour table.
#ifndef KASPOTRD_HEADER_RASTER_DESCRIPTION_H
#define KASPOTRD_HEADER_RASTER_DESCRIPTION_H

#include <kaspotrd80/interfaces.h>

#include <array>
#include <cstdint>

#include "kaspotrd_rules/raster_layout.h"

namespace kaspotrd {

// One colour map entry as the host reads it in place through tag 320.
using ColorEntry = KaColorEntry;
inline constexpr std::uint32_t colorTableSize = kaColorMapEntries;

// The layout fields come from the header (kaspotrd_rules/raster_layout.h), the others from identification.
struct RasterDescription : rules::RasterLayout {
    double xResolution = 0.0;  // pixels per resolution unit, across
    double yResolution = 0.0;  // pixels per resolution unit, down
    // TIFF ResolutionUnit: kaResolutionUnitNone, kaResolutionUnitInch or kaResolutionUnitCentimetre
    std::int32_t resolutionUnit = kaResolutionUnitNone;
    std::int32_t bandOrderCode = 0;  // BAND_RGB: 1 or 123 stored red first, 3 or 321 stored blue first
    std::int32_t colorCount = 0;     // entries of colorTable; 256 once a table is settled
    std::array<ColorEntry, colorTableSize> colorTable{};
};

}  // namespace kaspotrd

#endif  // KASPOTRD_HEADER_RASTER_DESCRIPTION_H
