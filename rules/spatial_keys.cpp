// The no-data value and the spatial reference's text as GDAL's own reader of this header family finds them.
#include "kaspotrd_rules/spatial_keys.h"

#include <cstddef>
#include <cstring>

#include "kaspotrd_rules/ascii_case.h"

namespace kaspotrd::rules {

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
    for (const std::string& line : lines) {
        if (startsWithIgnoringAsciiCase(line.c_str(), "Units", std::strlen("Units"))) {
            // As GDAL splits a line in words (CSLTokenizeString): at blanks alone.
            const std::vector<std::string> words = quotedWords(line, " ");
            return words.size() > 1 && equalsIgnoringAsciiCase(words[1], "DS");
        }
    }
    return false;
}

}  // namespace kaspotrd::rules
