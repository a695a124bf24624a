// The no-data value and the spatial reference's text as GDAL's own reader of this header family finds them.
#include "kaspotrd_rules/spatial_keys.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "kaspotrd_rules/ascii_case.h"

namespace kaspotrd::rules {

namespace {

// As ESRI's projection lines are read: the second word of the first line that begins with keyword (letter case
// aside), words split at blanks alone, as GDAL splits them (CSLTokenizeString); none where that line has none.
std::optional<std::string> firstLineWord(const std::vector<std::string>& lines, const char* keyword) {
    for (const std::string& line : lines) {
        if (startsWithIgnoringAsciiCase(line.c_str(), keyword, std::strlen(keyword))) {
            std::vector<std::string> words = quotedWords(line, " ");
            return words.size() > 1 ? std::optional<std::string>(std::move(words[1])) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool hasLineBeginning(const std::vector<std::string>& lines, const char* keyword) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return startsWithIgnoringAsciiCase(line.c_str(), keyword, std::strlen(keyword));
    });
}

struct DatumCode {
    const char* datum;
    std::uint16_t epsg;
};

constexpr DatumCode geographicDatums[] = {
    {"WGS84", 4326}, {"WGS72", 4322}, {"NAD27", 4267}, {"NAD83", 4269}, {"ED50", 4230},
};

constexpr std::uint16_t wgs84Code = 4326;

}  // namespace

bool hasProjectionLine(const std::vector<ReaderLine>& lines) {
    for (const ReaderLine& line : lines) {
        if (line.words.size() >= 2 && equalsIgnoringAsciiCase(line.words[0], "Projection")) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> spatialReferenceText(const std::optional<std::string>& projectionFile,
                                                const std::string& headerText,
                                                const std::vector<ReaderLine>& headerLines) {
    if (projectionFile) {
        return projectionFile;
    }
    if (hasProjectionLine(headerLines)) {
        return headerText;
    }
    return std::nullopt;
}

bool unitsInSecondsOfArc(const std::vector<std::string>& lines) {
    const std::optional<std::string> units = firstLineWord(lines, "Units");
    return units && equalsIgnoringAsciiCase(*units, "DS");
}

std::optional<std::uint16_t> projectionLinesGeographicCode(const std::vector<std::string>& lines) {
    const std::optional<std::string> projection = firstLineWord(lines, "Projection");
    if (!projection || !equalsIgnoringAsciiCase(*projection, "GEOGRAPHIC")) {
        return std::nullopt;
    }
    if (!hasLineBeginning(lines, "Datum")) {
        return hasLineBeginning(lines, "Spheroid") ? std::nullopt : std::optional<std::uint16_t>(wgs84Code);
    }
    const std::optional<std::string> datum = firstLineWord(lines, "Datum");
    for (const DatumCode& known : geographicDatums) {
        if (datum && equalsIgnoringAsciiCase(*datum, known.datum)) {
            return known.epsg;
        }
    }
    return std::nullopt;
}

}  // namespace kaspotrd::rules
