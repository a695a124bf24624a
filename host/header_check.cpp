// The header keys every host checks before it shows an image, and the module's plan of its rows.
#include "host/header_check.h"

#include <cctype>
#include <cstddef>

#include "header/header_layout.h"
#include "header/keyword_scan.h"
#include "header/raster_description.h"
#include "header/row_layout.h"
#include "host/host_system.h"

namespace kaspotrd::host {

namespace {

// keyword's word, upper-cased; empty when the key or its word is missing.
std::string upperWord(const char* keyword, const char* text, std::int32_t textLength) {
    std::string word;
    if (!findWord(keyword, text, textLength, word)) {
        return {};
    }
    for (char& letter : word) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    return word;
}

// Closes the file however the read ends.
class FileCloser {
public:
    explicit FileCloser(system::NativeFile file) : file_(file) {}
    ~FileCloser() { system::closeFile(file_); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    system::NativeFile file_;
};

// Why planRows refuses layout: the first of its rules that layout breaks, in the order planRows checks them.
std::string rowPlanRefusal(const RasterDescription& layout) {
    const std::string total = "TOTALROWBYTES " + std::to_string(layout.totalRowBytes);
    const std::string skip = "RECORDSKIPBYTES " + std::to_string(layout.recordSkipBytes);
    if (layout.totalRowBytes < 0 || layout.recordSkipBytes < 0) {
        return total + " and " + skip + " must not be negative";
    }
    if (layout.bandCount == 1) {
        return skip + " is longer than the " + total + " of a row";
    }
    if (layout.bandCount != 3) {
        return "NBANDS " + std::to_string(layout.bandCount) + " is neither 1 nor 3";
    }
    if (layout.bandRowBytes < 0) {
        return "BANDROWBYTES " + std::to_string(layout.bandRowBytes) + " must not be negative";
    }
    if (layout.totalRowBytes / 3 < layout.recordSkipBytes) {
        return skip + " is longer than a third of the " + total + " of a row";
    }
    // NCOLS is used as unsigned, as the reader uses it.
    std::uint64_t rowBytes = 3 * std::uint64_t{static_cast<std::uint32_t>(layout.width)};
    return "NCOLS " + std::to_string(layout.width) + " makes three-band rows of " + std::to_string(rowBytes) +
           " bytes, longer than any row may be (" + std::to_string(maxDeliveredRowBytes) + ")";
}

// As the reader's open: three bands stored red first (BAND_RGB 1 or 123, or no BAND_RGB) or blue first (3 or 321).
std::string bandOrderRefusal(const char* text, std::int32_t textLength) {
    std::int32_t code = 123;
    findLong("BAND_RGB", text, textLength, code);
    if (code == 1 || code == 123 || code == 3 || code == 321) {
        return {};
    }
    return "BAND_RGB " + std::to_string(code) + " is none of 1, 123, 3 and 321";
}

}  // namespace

std::string encodingRefusal(const char* text, std::int32_t textLength) {
    std::string layout = upperWord("LAYOUT", text, textLength);
    if (!layout.empty() && layout != "BIL") {
        return "LAYOUT " + layout + " lays its samples out otherwise than band-interleaved by line (BIL)";
    }
    // As GDAL's own reader of this header family, the pixel type goes by its first letter.
    std::string pixelType = upperWord("PIXELTYPE", text, textLength);
    if (!pixelType.empty() && pixelType[0] == 'F') {
        return "PIXELTYPE " + pixelType + " holds floating-point samples, not integers";
    }
    return {};
}

std::optional<std::vector<char>> readHeaderText(const std::string& path, std::string& error) {
    system::NativeFile file = system::openForReading(path, error);
    if (file == system::noFile) {
        error = "cannot open header " + path + ": " + error;
        return std::nullopt;
    }
    FileCloser closer(file);
    std::optional<std::uint64_t> size = system::regularFileSize(file);
    if (!size) {
        error = "header " + path + " is no regular file";
        return std::nullopt;
    }
    if (*size > static_cast<std::uint64_t>(maxHeaderBytes)) {
        error = "header " + path + " is longer than " + std::to_string(maxHeaderBytes) + " bytes";
        return std::nullopt;
    }
    std::vector<char> text(static_cast<std::size_t>(*size) + 1, '\0');
    std::int64_t length = system::readAt(file, text.data(), static_cast<std::uint32_t>(*size), 0);
    if (length < 0) {
        error = "cannot read header " + path + ": " + system::lastSystemError();
        return std::nullopt;
    }
    // A file that shrank since: the text ends where the read ended.
    text.resize(static_cast<std::size_t>(length));
    text.push_back('\0');
    return text;
}

bool threeBandRowsFit(const char* text, std::int32_t textLength, std::uint64_t fileSize) {
    RasterDescription layout;
    if (!readLayout(text, textLength, layout) || layout.bandCount != 3 || layout.width <= 0 ||
        layout.bitsPerSample <= 0) {
        return true;
    }
    // Both factors are below 2^31: the product cannot overflow.
    return std::uint64_t(layout.width) * std::uint64_t(layout.bitsPerSample) / 8 <= fileSize;
}

std::optional<std::uint32_t> deliveredRowBytes(const char* text, std::int32_t textLength) {
    RasterDescription layout;
    if (!readLayout(text, textLength, layout)) {
        return std::nullopt;
    }
    std::optional<RowLayout> rows = planRows(layout);
    if (!rows) {
        return std::nullopt;
    }
    // A planned three-band row is at most maxDeliveredRowBytes long.
    return rows->bandCount == 1 ? rows->recordBytes : 3 * rows->columns;
}

std::string openRefusal(const char* text, std::int32_t textLength) {
    RasterDescription layout;
    if (!readLayout(text, textLength, layout)) {
        return "NCOLS or NROWS is missing";
    }
    std::optional<RowLayout> rows = planRows(layout);
    if (!rows) {
        return rowPlanRefusal(layout);
    }
    return rows->bandCount == 3 ? bandOrderRefusal(text, textLength) : std::string();
}

}  // namespace kaspotrd::host
