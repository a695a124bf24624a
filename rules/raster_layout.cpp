// Reading an image's layout from its header text.
#include "kaspotrd_rules/raster_layout.h"

#include <array>

#include "kaspotrd_rules/keyword_scan.h"

namespace kaspotrd::rules {

namespace {

// The layout keys in the order their values are read, each located in the same single pass over the header.
enum LayoutKey { ncols, nrows, nbits, skipbytes, nbands, recordskipbytes, bandrowbytes, totalrowbytes, keyCount };
constexpr std::array<const char*, keyCount> layoutKeywords = {
    "NCOLS", "NROWS", "NBITS", "SKIPBYTES", "NBANDS", "RECORDSKIPBYTES", "BANDROWBYTES", "TOTALROWBYTES"};

}  // namespace

bool readLayout(const char* text, std::int32_t textLength, RasterLayout& layout) {
    const std::array<const char*, keyCount> found = locateKeywords(layoutKeywords, text, textLength);
    auto read = [&](LayoutKey key, std::int32_t& field) {
        return readLongAt(found[key], layoutKeywords[key], field);
    };
    if (!read(ncols, layout.width) || !read(nrows, layout.height)) {
        return false;
    }
    layout.bitsPerSample = 8;
    read(nbits, layout.bitsPerSample);
    layout.skipBytes = 0;
    read(skipbytes, layout.skipBytes);
    layout.bandCount = 1;
    read(nbands, layout.bandCount);
    layout.recordSkipBytes = 0;
    read(recordskipbytes, layout.recordSkipBytes);
    layout.bandRowBytes = static_cast<std::int32_t>(defaultBandRowBytes(layout));
    read(bandrowbytes, layout.bandRowBytes);
    layout.totalRowBytes = static_cast<std::int32_t>(defaultTotalRowBytes(layout));
    read(totalrowbytes, layout.totalRowBytes);
    return true;
}

}  // namespace kaspotrd::rules
