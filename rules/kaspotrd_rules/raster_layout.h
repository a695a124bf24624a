// An image's layout as its ".hdr" header gives it: the eight layout keys, their defaults and the sizes derived
// from them.
#ifndef KASPOTRD_RULES_RASTER_LAYOUT_H
#define KASPOTRD_RULES_RASTER_LAYOUT_H

#include <cstdint>

namespace kaspotrd::rules {

// Header fields are stored as the signed 32 bits the header gave; width and height are used as unsigned.
struct RasterLayout {
    std::int32_t width = 0;            // NCOLS
    std::int32_t height = 0;           // NROWS
    std::int32_t bitsPerSample = 0;    // NBITS
    std::int32_t bandCount = 0;        // NBANDS
    std::int32_t bandRowBytes = 0;     // BANDROWBYTES: one band of one row
    std::int32_t totalRowBytes = 0;    // TOTALROWBYTES: one row, all bands
    std::int32_t skipBytes = 0;        // SKIPBYTES: before the first row
    std::int32_t recordSkipBytes = 0;  // RECORDSKIPBYTES: before each band record
};

// Writes the eight fields of layout from text (zero-terminated, textLength bytes before the zero), in header
// order, each default written before its lookup. False when NCOLS or NROWS is missing: NCOLS's value is written
// then when only NROWS is missing, and no other field.
bool readLayout(const char* text, std::int32_t textLength, RasterLayout& layout);

// The sizes identification derives, in unsigned 32-bit arithmetic that wraps modulo 2^32.

// (width × bitsPerSample) / 8, the remainder dropped: one band's samples without any record skip.
inline std::uint32_t bandSampleBytes(const RasterLayout& d) {
    return (static_cast<std::uint32_t>(d.width) * static_cast<std::uint32_t>(d.bitsPerSample)) >> 3;
}

// The default BANDROWBYTES: the samples plus the record skip.
inline std::uint32_t defaultBandRowBytes(const RasterLayout& d) {
    return bandSampleBytes(d) + static_cast<std::uint32_t>(d.recordSkipBytes);
}

// The default TOTALROWBYTES: every band's row.
inline std::uint32_t defaultTotalRowBytes(const RasterLayout& d) {
    return static_cast<std::uint32_t>(d.bandRowBytes) * static_cast<std::uint32_t>(d.bandCount);
}

// The length of the image file the header describes: the header bytes, then height rows.
inline std::uint32_t expectedImageLength(const RasterLayout& d) {
    return static_cast<std::uint32_t>(d.height) * static_cast<std::uint32_t>(d.totalRowBytes) +
           static_cast<std::uint32_t>(d.skipBytes);
}

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_RASTER_LAYOUT_H
