// The header keys every host checks before it shows an image, and the module's plan of its rows.
#include "host/header_check.h"

#include <cstddef>

#include "host/host_system.h"
#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/raster_layout.h"
#include "kaspotrd_rules/row_plan.h"
#include "kaspotrd_rules/side_files.h"

namespace kaspotrd::host {

namespace {

// keyword's word, upper-cased; empty when the key or its word is missing.
std::string upperWord(const char* keyword, const char* text, std::int32_t textLength) {
    std::string word;
    // A missing key and a key without a word both come back as an empty string, so callers test
    // for empty before they compare.
    if (!rules::findWord(keyword, text, textLength, word)) {
        return {};
    }
    return rules::asciiUpperText(word);
}

// Closes the file however the read ends.
class FileCloser {
public:
    explicit FileCloser(system::NativeFile file) : file_(file) {}
    ~FileCloser() { system::closeFile(file_); }
    // A copy would close the same file a second time, so the closer stays with the scope that made
    // it.
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    system::NativeFile file_;
};

// As the reader's open: three bands stored red first (BAND_RGB 1 or 123, or no BAND_RGB) or blue first (3 or 321).
std::string bandOrderRefusal(const char* text, std::int32_t textLength) {
    // The result of the search is not checked: the preset code is what gets judged when the header
    // has no BAND_RGB.
    std::int32_t code = rules::defaultBandOrderCode;
    rules::findLong("BAND_RGB", text, textLength, code);
    if (rules::bandOrderFor(code)) {
        return {};
    }
    return "BAND_RGB " + std::to_string(code) + " is none of 1, 123, 3 and 321";
}

}  // namespace

// LAYOUT is judged first, so a header wrong in both keys gets only the LAYOUT reason. Both words
// are compared in upper case: "bil" passes as "BIL" does.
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

std::optional<std::vector<char>> readSideFileText(const std::string& path, const std::string& what,
                                                  std::string& error) {
    system::NativeFile file = system::openForReading(path, error);
    if (file == system::noFile) {
        // The system's own reason, left in error by the open, is wrapped into the fuller message.
        error = "cannot open " + what + " " + path + ": " + error;
        return std::nullopt;
    }
    // Made only once the open has succeeded; from here on every return closes the file.
    FileCloser closer(file);
    std::optional<std::uint64_t> size = system::regularFileSize(file);
    if (!size) {
        error = what + " " + path + " is no regular file";
        return std::nullopt;
    }
    // Checked before the buffer is reserved, so an oversized file costs no memory.
    if (*size > rules::maxSideFileBytes) {
        error = what + " " + path + " is longer than " + std::to_string(rules::maxSideFileBytes) + " bytes";
        return std::nullopt;
    }
    // One byte more than the file leaves room for the closing zero. A 10-byte file read whole
    // gives 11 bytes; if only 7 could be read, the text is cut to 7 and ends up as 8 with its
    // zero.
    std::vector<char> text(static_cast<std::size_t>(*size) + 1, '\0');
    std::int64_t length = system::readAt(file, text.data(), static_cast<std::uint32_t>(*size), 0);
    if (length < 0) {
        // The system's error is fetched while the file is still open, since closing it could
        // replace that error.
        error = "cannot read " + what + " " + path + ": " + system::lastSystemError();
        return std::nullopt;
    }
    // A file that shrank since: the text ends where the read ended.
    text.resize(static_cast<std::size_t>(length));
    text.push_back('\0');
    return text;
}

std::optional<std::vector<char>> readHeaderText(const std::string& path, std::string& error) {
    return readSideFileText(path, "header", error);
}

bool threeBandRowsFit(const char* text, std::int32_t textLength, std::uint64_t fileSize) {
    rules::RasterLayout layout;
    // Zero and negative values leave here, before the casts below would turn a negative one into a
    // huge unsigned number.
    if (!rules::readLayout(text, textLength, layout) || layout.bandCount != 3 || layout.width <= 0 ||
        layout.bitsPerSample <= 0) {
        return true;
    }
    // Both factors are below 2^31: the product cannot overflow.
    return std::uint64_t(layout.width) * std::uint64_t(layout.bitsPerSample) / 8 <= fileSize;
}

std::optional<std::uint32_t> deliveredRowBytes(const char* text, std::int32_t textLength) {
    rules::RasterLayout layout;
    if (!rules::readLayout(text, textLength, layout)) {
        return std::nullopt;
    }
    std::optional<rules::RowLayout> rows = rules::planRows(layout);
    return rows ? std::optional<std::uint32_t>(rules::deliveredRowBytes(*rows)) : std::nullopt;
}

std::string describedLength(const char* text, std::int32_t textLength) {
    rules::RasterLayout layout;
    if (!rules::readLayout(text, textLength, layout)) {
        return "NCOLS or NROWS is missing";
    }
    std::uint32_t compared = rules::expectedImageLength(layout);
    // Going through 32 unsigned bits keeps a negative value from spreading into the upper half,
    // and the 64-bit sum cannot overflow. NROWS 65536 x TOTALROWBYTES 65536 + SKIPBYTES 100 is
    // 4294967396 here but 100 modulo 2^32, so the text gets its mark.
    std::uint64_t whole =
        std::uint64_t(static_cast<std::uint32_t>(layout.height)) * static_cast<std::uint32_t>(layout.totalRowBytes) +
        static_cast<std::uint32_t>(layout.skipBytes);
    return "NROWS " + std::to_string(layout.height) + " x TOTALROWBYTES " + std::to_string(layout.totalRowBytes) +
           " + SKIPBYTES " + std::to_string(layout.skipBytes) + " make " + std::to_string(compared) + " bytes" +
           (whole == compared ? "" : " (counted modulo 2^32)");
}

std::string openRefusal(const char* text, std::int32_t textLength) {
    rules::RasterLayout layout;
    if (!rules::readLayout(text, textLength, layout)) {
        return "NCOLS or NROWS is missing";
    }
    std::optional<rules::RowLayout> rows = rules::planRows(layout);
    if (!rows) {
        return rules::rowPlanRefusal(layout);
    }
    // Band order matters only for three bands: a one-band header with an unknown BAND_RGB is not
    // refused for it.
    return rows->bandCount == 3 ? bandOrderRefusal(text, textLength) : std::string();
}

}  // namespace kaspotrd::host
