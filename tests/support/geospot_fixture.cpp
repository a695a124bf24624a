// Small GeoSPOT images written into a test directory.
#include "support/geospot_fixture.h"

#include <cstdio>
#include <sstream>

namespace kaspotrd::testing {

// Produces the inputs of image tests, namely repeatable pixel bytes, a header and image file pair,
// and colour table texts, and turns a parsed description into text for comparison. Bytes from
// patternBytes depend only on count and seed, so a test can generate the expected pixels again
// instead of storing them. The two files share a base name and a directory.
std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    // Unsigned arithmetic wraps, which is well defined. The added 1 starts seed 0 at state 1,
    // whose first byte then comes out as 198.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Taken from bits 16 to 23, because the low bits of such a generator repeat after very few
        // steps; the lowest merely alternates.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

std::string writeImage(const TempDir& dir, const std::string& baseName, const std::string& header,
                       const std::vector<std::uint8_t>& image, const std::string& imageExtension) {
    dir.write(baseName + ".hdr", header);
    return dir.write(baseName + imageExtension, image);
}

std::string colorTableText(std::uint8_t (*red)(int), std::uint8_t (*green)(int), std::uint8_t (*blue)(int)) {
    std::string text = "! colour table\n";
    // All 256 indices are written in ascending order; with the functions of
    // distinctColorTableText, index 10 gives the line "10 245 10 7".
    for (int i = 0; i < 256; ++i) {
        text += std::to_string(i) + " " + std::to_string(red(i)) + " " + std::to_string(green(i)) + " " +
                std::to_string(blue(i)) + "\n";
    }
    return text;
}

std::string distinctColorTableText() {
    return colorTableText(
        [](int i) {
            return static_cast<std::uint8_t>(255 - i);
        },
        [](int i) {
            return static_cast<std::uint8_t>(i);
        },
        [](int) {
            return std::uint8_t{7};
        });
}

std::string describe(const RasterDescription& d) {
    std::ostringstream out;
    out << "width " << d.width << ", height " << d.height << ", bits " << d.bitsPerSample << ", bands " << d.bandCount
        << ", xResolution " << d.xResolution << ", yResolution " << d.yResolution << ", unit " << d.resolutionUnit
        << ", bandRowBytes " << d.bandRowBytes << ", totalRowBytes " << d.totalRowBytes << ", skipBytes " << d.skipBytes
        << ", recordSkipBytes " << d.recordSkipBytes << ", bandOrder " << d.bandOrderCode << ", colors " << d.colorCount
        << ", table";
    for (const ColorEntry& entry : d.colorTable) {
        // Holds a space, eight hex digits and the terminator, ten characters in all; adding a
        // channel to the format needs a larger buffer.
        char hex[10];
        std::snprintf(hex, sizeof hex, " %02x%02x%02x%02x", entry.red, entry.green, entry.blue, entry.filler);
        out << hex;
    }
    return out.str();
}

}  // namespace kaspotrd::testing
