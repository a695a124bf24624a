// The header keys the driver needs beyond what the module's interface carries.
#include "header_keys.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "header/header_layout.h"
#include "header/keyword_scan.h"

namespace kaspotrd::gdal {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file followed by a zero; empty when it does not open, fails or is longer than maxHeaderBytes.
std::optional<std::vector<char>> readBoundedText(const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open header " + path;
        return std::nullopt;
    }
    std::vector<char> text(static_cast<std::size_t>(maxHeaderBytes) + 1);
    std::size_t length = std::fread(text.data(), 1, text.size(), file.get());
    if (std::ferror(file.get()) != 0) {
        error = "cannot read header " + path;
        return std::nullopt;
    }
    if (length > static_cast<std::size_t>(maxHeaderBytes)) {
        error = "header " + path + " is longer than " + std::to_string(maxHeaderBytes) + " bytes";
        return std::nullopt;
    }
    text.resize(length);
    text.push_back('\0');
    return text;
}

// The first letter of keyword's word, upper-cased; 0 when the key or its word is missing.
char wordInitial(const char* keyword, const char* text, std::int32_t textLength) {
    std::string word;
    if (!findWord(keyword, text, textLength, word) || word.empty()) {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
}

// keyword's number, when the key is there with a readable number.
std::optional<double> findNumber(const char* keyword, const char* text, std::int32_t textLength) {
    double value = std::nan("");
    if (!findDouble(keyword, text, textLength, value) || std::isnan(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<HeaderKeys> scanHeaderKeys(const char* text, std::int32_t textLength, std::string& error) {
    HeaderKeys keys;
    if (!readLayout(text, textLength, keys.layout)) {
        error = "the header gives no NCOLS or no NROWS";
        return std::nullopt;
    }
    char byteOrder = wordInitial("BYTEORDER", text, textLength);
    keys.bigEndian = byteOrder != 'I' && byteOrder != 'L';
    keys.noData = findNumber("NODATA", text, textLength);
    // As GDAL's own reader of this header family: a negative no-data value without a pixel type means signed.
    char pixelType = wordInitial("PIXELTYPE", text, textLength);
    keys.signedSamples = pixelType == 'S' || (pixelType == 0 && keys.noData && *keys.noData < 0);
    keys.upperLeftX = findNumber("ULXMAP", text, textLength).value_or(keys.upperLeftX);
    keys.upperLeftY = findNumber("ULYMAP", text, textLength).value_or(keys.upperLeftY);
    keys.pixelWidth = findNumber("XDIM", text, textLength).value_or(keys.pixelWidth);
    keys.pixelHeight = findNumber("YDIM", text, textLength).value_or(keys.pixelHeight);
    return keys;
}

std::optional<HeaderKeys> readHeaderKeys(const std::string& headerPath, std::string& error) {
    std::optional<std::vector<char>> text = readBoundedText(headerPath, error);
    if (!text) {
        return std::nullopt;
    }
    return scanHeaderKeys(text->data(), static_cast<std::int32_t>(text->size() - 1), error);
}

}  // namespace kaspotrd::gdal
