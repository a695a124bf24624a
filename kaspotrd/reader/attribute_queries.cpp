// Attribute queries by TIFF tag number.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "reader/geospot_reader.h"

namespace kaspotrd {

namespace {

// Answers a tag query by packing one field of the reader's description_ into a KaWord. Integers
// and the bits of floats fill the low 32 bits with any higher ones clear, so -1 becomes
// 0xFFFFFFFF; the colour map goes out as an address.
KaWord integerWord(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The nearest float, as IEEE conversion rounds it; beyond the float range an infinity. (A plain conversion of
// an out-of-range double is undefined in C++.)
float nearestFloat(double value) {
    constexpr double overflowThreshold = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
    // The threshold itself counts as overflow, since a tie rounds to the even neighbour, here
    // 2^128.
    if (value >= overflowThreshold) {
        return HUGE_VALF;
    }
    if (value <= -overflowThreshold) {
        return -HUGE_VALF;
    }
    // A NaN fails both comparisons and is converted here.
    return static_cast<float>(value);
}

KaWord floatWord(double value) {
    float single = nearestFloat(value);
    std::uint32_t bits = 0;
    // Copies the bit pattern, not the number: 72.0 gives 0x42900000, which the caller must read
    // back as a float.
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
}

}  // namespace

std::int32_t GeoSpotReader::getTag(std::uint32_t tag, KaWord* out) {
    KaWord answer = 0;
    switch (tag) {
        case kaTagImageWidth:
            answer = integerWord(description_.width);
            break;
        case kaTagImageLength:
            answer = integerWord(description_.height);
            break;
        case kaTagBitsPerSample:
            answer = integerWord(description_.bitsPerSample);
            break;
        case kaTagPhotometricInterpretation:
            // Only a single band is answered as palette; every other count is RGB.
            answer = description_.bandCount == 1 ? kaPhotometricPalette : kaPhotometricRgb;
            break;
        case kaTagSamplesPerPixel:
            answer = integerWord(description_.bandCount);
            break;
        case kaTagXResolution:
            answer = floatWord(description_.xResolution);
            break;
        case kaTagYResolution:
            answer = floatWord(description_.yResolution);
            break;
        case kaTagResolutionUnit:
            answer = integerWord(description_.resolutionUnit);
            break;
        case kaTagColorMap:
            // The address of the reader's own entries, not a copy, so it must not be used after
            // they are gone.
            answer = reinterpret_cast<KaWord>(description_.colorTable.data());
            break;
        default:
            // An unlisted tag leaves *out unwritten.
            return 0;
    }
    *out = answer;
    return 1;
}

}  // namespace kaspotrd
