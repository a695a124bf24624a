// Attribute queries by TIFF tag number.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "kaspotrd/reader/geospot_reader.h"

namespace kaspotrd {

namespace {

enum TiffTag : std::uint32_t {
    imageWidth = 256,
    imageLength = 257,
    bitsPerSample = 258,
    photometricInterpretation = 262,
    samplesPerPixel = 277,
    xResolution = 282,
    yResolution = 283,
    resolutionUnit = 296,
    colorMap = 320,
};

constexpr std::uint32_t photometricRgb = 2;
constexpr std::uint32_t photometricPalette = 3;

KaWord integerWord(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The nearest float, as IEEE conversion rounds it; beyond the float range an infinity. (A plain conversion of
// an out-of-range double is undefined in C++.)
float nearestFloat(double value) {
    constexpr double overflowThreshold = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
    if (value >= overflowThreshold) {
        return HUGE_VALF;
    }
    if (value <= -overflowThreshold) {
        return -HUGE_VALF;
    }
    return static_cast<float>(value);
}

KaWord floatWord(double value) {
    float single = nearestFloat(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
}

}  // namespace

std::int32_t GeoSpotReader::getTag(std::uint32_t tag, KaWord* out) {
    KaWord answer = 0;
    switch (tag) {
        case imageWidth:
            answer = integerWord(description.width);
            break;
        case imageLength:
            answer = integerWord(description.height);
            break;
        case bitsPerSample:
            answer = integerWord(description.bitsPerSample);
            break;
        case photometricInterpretation:
            answer = description.bandCount == 1 ? photometricPalette : photometricRgb;
            break;
        case samplesPerPixel:
            answer = integerWord(description.bandCount);
            break;
        case xResolution:
            answer = floatWord(description.xResolution);
            break;
        case yResolution:
            answer = floatWord(description.yResolution);
            break;
        case resolutionUnit:
            answer = integerWord(description.resolutionUnit);
            break;
        case colorMap:
            answer = reinterpret_cast<KaWord>(description.colorTable.data());
            break;
        default:
            return 0;
    }
    *out = answer;
    return 1;
}

}  // namespace kaspotrd
