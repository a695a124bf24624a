// The georeferencing keys as GDAL's own reader of this header family reads them.
#include "kaspotrd_rules/georeferencing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/keyword_scan.h"

namespace kaspotrd::rules {

namespace {

enum Key : std::size_t { ulxmap, ulymap, xdim, ydim, cellsize, xllcorner, xllcenter, yllcorner, yllcenter, keyCount };

constexpr std::array<const char*, keyCount> keywords = {"ULXMAP",    "ULYMAP",    "XDIM",      "YDIM",     "CELLSIZE",
                                                        "XLLCORNER", "XLLCENTER", "YLLCORNER", "YLLCENTER"};

// GDAL's reader takes a key from the first 50 lines only, and stops at the first line longer than 1000 bytes.
constexpr int readerLines = 50;
constexpr std::ptrdiff_t readerLineBytes = 1000;

// The reader's defaults and what the keys read so far made of them.
struct Reading {
    double upperLeftX = 0.5;
    double upperLeftY = 0.5;
    double pixelWidth = 1.0;
    double pixelHeight = 1.0;
    std::optional<double> lowerLeftY;
    bool centre = true;  // the coordinates are of pixel centres; a corner key makes them of pixel corners
};

// A key where the scanner locates it, and its value.
struct Found {
    const char* at;
    std::size_t key;
    double value;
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

// How often keyword occurs anywhere in text, letter case aside: a key the scanner does not see (indented, within
// another line, repeated) may still be one GDAL's reader takes.
int occurrences(const char* keyword, const char* text) {
    std::size_t length = std::strlen(keyword);
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        count += startsWithIgnoringAsciiCase(p, keyword, length) ? 1 : 0;
    }
    return count;
}

// Whether the line at match is one GDAL's reader reads: among its first 50, after no line longer than 1000
// bytes. Its lines end at a line feed, a carriage return or both.
bool withinReaderLines(const char* text, const char* match) {
    const char* lineStart = text;
    for (int line = 1;; ++line) {
        const char* lineEnd = lineStart + std::strcspn(lineStart, "\r\n");
        if (line > readerLines || lineEnd - lineStart > readerLineBytes) {
            return false;
        }
        if (lineEnd >= match) {
            return true;
        }
        lineStart = lineEnd + ((lineEnd[0] == '\r' && lineEnd[1] == '\n') ? 2 : 1);
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the word at value is a plain decimal number, which the scanner's "%lf" and GDAL's reader read alike.
bool plainNumber(const char* value) {
    const std::size_t length = std::strcspn(value, " \t\r\n");
    const char* end = value + length;
    return length > 0 && std::strspn(value, "0123456789+-.eE") == length && std::find_if(value, end, [](char c) {
                                                                                return c >= '0' && c <= '9';
                                                                            }) != end;
}

// keyword's value when its line at match is read alike by the scanner and by GDAL's reader: the keyword at the
// line's start as its first word, then a blank and a plain number as the whole next word.
std::optional<double> valueReadAlike(const char* text, std::int32_t textLength, const char* match,
                                     const char* keyword) {
    if ((match != text && match[-1] != '\n') || !withinReaderLines(text, match)) {
        return std::nullopt;
    }
    const char* value = match + std::strlen(keyword);
    if (!isBlank(*value)) {
        return std::nullopt;
    }
    value += std::strspn(value, " \t");
    double number = std::nan("");
    if (!plainNumber(value) ||
        !findDouble(keyword, match, textLength - static_cast<std::int32_t>(match - text), number) ||
        std::isnan(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<GeoTransform> transformOf(Reading reading, std::int32_t rows) {
    if (reading.lowerLeftY) {
        // In doubles: NROWS comes from the header and may be any 32-bit value.
        const double rowsAbove = reading.centre ? static_cast<double>(rows) - 1 : static_cast<double>(rows);
        reading.upperLeftY = *reading.lowerLeftY + rowsAbove * reading.pixelHeight;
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

// The keys the header holds, in line order, with their values; false, naming the key in why, when GDAL's reader
// may read one of them otherwise.
bool collectKeys(const char* text, std::int32_t textLength, std::vector<Found>& found, std::string& why) {
    const std::array<const char*, keyCount> matches = locateKeywords(keywords, text, textLength);
    for (std::size_t key = 0; key < keyCount; ++key) {
        const int count = occurrences(keywords[key], text);
        if (count == 0) {
            continue;
        }
        std::optional<double> value = count == 1 && matches[key] != nullptr
                                          ? valueReadAlike(text, textLength, matches[key], keywords[key])
                                          : std::nullopt;
        if (!value) {
            why = std::string("GDAL's own reader may read the header's ") + keywords[key] +
                  " otherwise (repeated, not a line's first word, past its first 50 lines or not a number)";
            return false;
        }
        found.push_back({matches[key], key, *value});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.at < b.at;
    });
    return true;
}

}  // namespace

HeaderGeoreferencing readGeoreferencingKeys(const char* text, std::int32_t textLength, std::int32_t rows) {
    HeaderGeoreferencing result;
    std::vector<Found> found;
    result.certain = collectKeys(text, textLength, found, result.why);
    if (result.certain) {
        // The reader takes the keys in line order: a later key overrides an earlier one.
        Reading reading;
        for (const Found& one : found) {
            apply(one.key, one.value, reading);
        }
        result.geoTransform = transformOf(reading, rows);
    }
    return result;
}

}  // namespace kaspotrd::rules
