// Reading an image's layout from its header text.
#include "header/header_layout.h"

#include <array>

#include "header/keyword_scan.h"

namespace kaspotrd {

namespace {

// The layout keys in the order their values are read, each located in the same single pass over the header.
enum LayoutKey { ncols, nrows, nbits, skipbytes, nbands, recordskipbytes, bandrowbytes, totalrowbytes, keyCount };
constexpr std::array<const char*, keyCount> layoutKeywords = {
    "NCOLS", "NROWS", "NBITS", "SKIPBYTES", "NBANDS", "RECORDSKIPBYTES", "BANDROWBYTES", "TOTALROWBYTES"};

}  // namespace

bool readLayout(const char* text, std::int32_t textLength, RasterDescription& description) {
    const std::array<const char*, keyCount> found = locateKeywords(layoutKeywords, text, textLength);
    auto read = [&](LayoutKey key, std::int32_t& field) {
        return readLongAt(found[key], layoutKeywords[key], field);
    };
    if (!read(ncols, description.width) || !read(nrows, description.height)) {
        return false;
    }
    description.bitsPerSample = 8;
    read(nbits, description.bitsPerSample);
    description.skipBytes = 0;
    read(skipbytes, description.skipBytes);
    description.bandCount = 1;
    read(nbands, description.bandCount);
    description.recordSkipBytes = 0;
    read(recordskipbytes, description.recordSkipBytes);
    description.bandRowBytes = static_cast<std::int32_t>(defaultBandRowBytes(description));
    read(bandrowbytes, description.bandRowBytes);
    description.totalRowBytes = static_cast<std::int32_t>(defaultTotalRowBytes(description));
    read(totalrowbytes, description.totalRowBytes);
    return true;
}

}  // namespace kaspotrd
