// The no-data value as the outputs spell it.
#include "encode/geo_tags.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kaspot {

std::string noDataText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[32];
    // As GDAL: %.18g, unless fewer digits read back as the same double.
    for (int digits = 1; digits <= 18; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::optional<std::uint8_t> noDataSample(const std::optional<double>& noData, bool signedSamples) {
    const double lowest = signedSamples ? -128.0 : 0.0;
    if (!noData || *noData < lowest || *noData > lowest + 255.0 || std::isnan(*noData) ||
        std::floor(*noData) != *noData) {
        return std::nullopt;
    }
    // A signed value's code is its two's complement: -1 is stored as 255.
    return static_cast<std::uint8_t>(static_cast<int>(*noData) & 0xFF);
}

}  // namespace kaspot
