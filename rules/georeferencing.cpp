// The georeferencing keys as GDAL's own reader of this header family reads them.
#include "kaspotrd_rules/georeferencing.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "kaspotrd_rules/ascii_case.h"

namespace kaspotrd::rules {

namespace {

enum Key : std::size_t { ulxmap, ulymap, xdim, ydim, cellsize, xllcorner, xllcenter, yllcorner, yllcenter, keyCount };

constexpr std::array<const char*, keyCount> keywords = {"ULXMAP",    "ULYMAP",    "XDIM",      "YDIM",     "CELLSIZE",
                                                        "XLLCORNER", "XLLCENTER", "YLLCORNER", "YLLCENTER"};

// The reader marks a lower-left y not given with this value: a header that gives exactly it gives none.
constexpr double noLowerLeftY = -123.456;

// The reader's defaults and what the keys read so far made of them.
struct Reading {
    double upperLeftX = 0.5;
    double upperLeftY = 0.5;
    double pixelWidth = 1.0;
    double pixelHeight = 1.0;
    double lowerLeftY = noLowerLeftY;
    bool centre = true;  // the coordinates are of pixel centres; a corner key makes them of pixel corners
};

void apply(std::size_t key, double value, Reading& reading) {
    switch (key) {
        case ulxmap:
        case xllcenter:
            reading.upperLeftX = value;
            break;
        case xllcorner:
            reading.upperLeftX = value;
            reading.centre = false;
            break;
        case ulymap:
            reading.upperLeftY = value;
            break;
        case yllcenter:
            reading.lowerLeftY = value;
            break;
        case yllcorner:
            reading.lowerLeftY = value;
            reading.centre = false;
            break;
        case xdim:
            reading.pixelWidth = value;
            break;
        case ydim:
            reading.pixelHeight = value;
            break;
        case cellsize:
            reading.pixelWidth = value;
            reading.pixelHeight = value;
            break;
        default:
            break;
    }
}

std::optional<GeoTransform> transformOf(Reading reading, std::int32_t rows) {
    if (reading.lowerLeftY != noLowerLeftY) {
        // In doubles: NROWS comes from the header and may be any 32-bit value.
        const double rowsAbove = reading.centre ? static_cast<double>(rows) - 1 : static_cast<double>(rows);
        reading.upperLeftY = reading.lowerLeftY + rowsAbove * reading.pixelHeight;
    }
    if (reading.upperLeftX == 0.5 && reading.upperLeftY == 0.5 && reading.pixelWidth == 1.0 &&
        reading.pixelHeight == 1.0) {
        return std::nullopt;
    }
    const double halfWidth = reading.centre ? reading.pixelWidth * 0.5 : 0.0;
    const double halfHeight = reading.centre ? reading.pixelHeight * 0.5 : 0.0;
    return GeoTransform{reading.upperLeftX - halfWidth,
                        reading.pixelWidth,
                        0.0,
                        reading.upperLeftY + halfHeight,
                        0.0,
                        -reading.pixelHeight};
}

}  // namespace

HeaderGeoreferencing readGeoreferencing(const std::vector<ReaderLine>& lines, std::int32_t rows) {
    HeaderGeoreferencing result;
    Reading reading;
    // The reader takes the keys in line order: a later key overrides an earlier one.
    for (const ReaderLine& line : lines) {
        if (line.words.size() < 2) {
            continue;
        }
        const auto* key = std::find_if(keywords.begin(), keywords.end(), [&](const char* keyword) {
            return equalsIgnoringAsciiCase(line.words[0], keyword);
        });
        if (key == keywords.end()) {
            continue;
        }
        std::optional<double> value = plainDecimal(line.words[1]);
        if (!value) {
            result.certain = false;
            result.why = "GDAL's own reader may read the header's " + line.words[0] + " " + line.words[1] +
                         " otherwise: it is no plain decimal number";
            return result;
        }
        apply(static_cast<std::size_t>(key - keywords.begin()), *value, reading);
    }
    result.geoTransform = transformOf(reading, rows);
    return result;
}

HeaderGeoreferencing readGeoreferencingKeys(const char* text, std::int32_t textLength, std::int32_t rows) {
    return readGeoreferencing(readerLines(text, static_cast<std::size_t>(textLength)), rows);
}

}  // namespace kaspotrd::rules
