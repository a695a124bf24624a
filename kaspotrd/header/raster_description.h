// The record of everything learned about one GeoSPOT image: layout, resolution, band order and colour table.
#ifndef KASPOTRD_HEADER_RASTER_DESCRIPTION_H
#define KASPOTRD_HEADER_RASTER_DESCRIPTION_H

#include <kaspotrd80/interfaces.h>

#include <array>
#include <cstdint>

namespace kaspotrd {

// One colour map entry as the host reads it in place through tag 320.
using ColorEntry = KaColorEntry;
inline constexpr std::uint32_t colorTableSize = kaColorMapEntries;

// Header fields are stored as the signed 32 bits the header gave; width and height are used as unsigned.
struct RasterDescription {
    std::int32_t width = 0;          // NCOLS
    std::int32_t height = 0;         // NROWS
    std::int32_t bitsPerSample = 0;  // NBITS
    std::int32_t bandCount = 0;      // NBANDS
    double xResolution = 0.0;        // pixels per resolution unit, across
    double yResolution = 0.0;        // pixels per resolution unit, down
    // TIFF ResolutionUnit: kaResolutionUnitNone, kaResolutionUnitInch or kaResolutionUnitCentimetre
    std::int32_t resolutionUnit = kaResolutionUnitNone;
    std::int32_t bandRowBytes = 0;     // BANDROWBYTES: one band of one row
    std::int32_t totalRowBytes = 0;    // TOTALROWBYTES: one row, all bands
    std::int32_t skipBytes = 0;        // SKIPBYTES: before the first row
    std::int32_t recordSkipBytes = 0;  // RECORDSKIPBYTES: before each band record
    std::int32_t bandOrderCode = 0;    // BAND_RGB: 1 or 123 stored red first, 3 or 321 stored blue first
    std::int32_t colorCount = 0;       // entries of colorTable; 256 once a table is settled
    std::array<ColorEntry, colorTableSize> colorTable{};
};

// The sizes identification derives, in unsigned 32-bit arithmetic that wraps modulo 2^32.

// (width × bitsPerSample) / 8, the remainder dropped: one band's samples without any record skip.
inline std::uint32_t bandSampleBytes(const RasterDescription& d) {
    return (static_cast<std::uint32_t>(d.width) * static_cast<std::uint32_t>(d.bitsPerSample)) >> 3;
}

// The default BANDROWBYTES: the samples plus the record skip.
inline std::uint32_t defaultBandRowBytes(const RasterDescription& d) {
    return bandSampleBytes(d) + static_cast<std::uint32_t>(d.recordSkipBytes);
}

// The default TOTALROWBYTES: every band's row.
inline std::uint32_t defaultTotalRowBytes(const RasterDescription& d) {
    return static_cast<std::uint32_t>(d.bandRowBytes) * static_cast<std::uint32_t>(d.bandCount);
}

// The length of the image file the header describes: the header bytes, then height rows.
inline std::uint32_t expectedImageLength(const RasterDescription& d) {
    return static_cast<std::uint32_t>(d.height) * static_cast<std::uint32_t>(d.totalRowBytes) +
           static_cast<std::uint32_t>(d.skipBytes);
}

}  // namespace kaspotrd

#endif  // KASPOTRD_HEADER_RASTER_DESCRIPTION_H
