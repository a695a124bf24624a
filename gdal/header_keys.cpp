// The header keys the driver needs beyond what the module's interface carries.
#include "header_keys.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "host/header_check.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/raster_layout.h"
#include "vsi/side_text.h"

namespace kaspotrd::gdal {

namespace {

// The first letter of keyword's word, upper-cased; 0 when the key or its word is missing.
char wordInitial(const char* keyword, const char* text, std::int32_t textLength) {
    std::string word;
    if (!rules::findWord(keyword, text, textLength, word) || word.empty()) {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
}

// keyword's number, when the key is there with a readable number.
std::optional<double> findNumber(const char* keyword, const char* text, std::int32_t textLength) {
    double value = std::nan("");
    if (!rules::findDouble(keyword, text, textLength, value) || std::isnan(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<HeaderKeys> scanHeaderKeys(const char* text, std::int32_t textLength, std::string& error) {
    HeaderKeys keys;
    if (!rules::readLayout(text, textLength, keys.layout)) {
        error = "the header gives no NCOLS or no NROWS";
        return std::nullopt;
    }
    error = host::encodingRefusal(text, textLength);
    if (!error.empty()) {
        return std::nullopt;
    }
    char byteOrder = wordInitial("BYTEORDER", text, textLength);
    keys.bigEndian = byteOrder != 'I' && byteOrder != 'L';
    // Both spellings, as GDAL's own reader takes them; "NODATA" alone would also match the longer key's line.
    keys.noData = findNumber("NODATA_VALUE", text, textLength);
    if (!keys.noData) {
        keys.noData = findNumber("NODATA", text, textLength);
    }
    // As GDAL's own reader of this header family: a negative no-data value without a pixel type means signed.
    char pixelType = wordInitial("PIXELTYPE", text, textLength);
    keys.signedSamples = pixelType == 'S' || (pixelType == 0 && keys.noData && *keys.noData < 0);
    rules::HeaderGeoreferencing georeferencing = rules::readGeoreferencingKeys(text, textLength, keys.layout.height);
    if (!georeferencing.certain) {
        error = georeferencing.why;
        return std::nullopt;
    }
    keys.geoTransform = georeferencing.geoTransform;
    return keys;
}

std::optional<HeaderKeys> readHeaderKeys(const std::string& headerPath, std::string& error) {
    std::optional<std::string> text = readSideText(headerPath, error);
    if (!text) {
        return std::nullopt;
    }
    return scanHeaderKeys(text->c_str(), static_cast<std::int32_t>(text->size()), error);
}

}  // namespace kaspotrd::gdal
