// The driver's own reads of the files beside an image.
#include "vsi/side_text.h"

#include <cpl_vsi.h>

#include <cstddef>
#include <memory>

#include "kaspotrd_rules/side_files.h"

namespace kaspotrd::gdal {

// Reads a small text file whole, in steps that can each refuse: a stat that must show a regular
// file, a bound on its size, an open, and one read checked against the size from the stat.
// isReadableSideFile stops after the bound, so readSideText can still fail later on the same path.
std::optional<std::uint64_t> regularFileSize(const std::string& path) {
    VSIStatBufL status{};
    int asked = VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG | VSI_STAT_SIZE_FLAG;
    // The negative size is refused before the cast below, where -1 would turn into a huge unsigned
    // length.
    if (path.empty() || VSIStatExL(path.c_str(), &status, asked) != 0 || !VSI_ISREG(status.st_mode) ||
        status.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool isReadableSideFile(const std::string& path) {
    std::optional<std::uint64_t> size = regularFileSize(path);
    return size && *size <= rules::maxSideFileBytes;
}

std::optional<std::string> readSideText(const std::string& path, std::string& error) {
    std::optional<std::uint64_t> size = regularFileSize(path);
    if (!size) {
        error = path + " is absent or no regular file";
        return std::nullopt;
    }
    if (*size > rules::maxSideFileBytes) {
        error = path + " is longer than " + std::to_string(rules::maxSideFileBytes) + " bytes";
        return std::nullopt;
    }
    VsiFile file(VSIFOpenL(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    // One byte more than the size tells a file that grew since the look.
    std::string text(static_cast<std::size_t>(*size) + 1, '\0');
    std::size_t length = VSIFReadL(text.data(), 1, text.size(), file.get());
    if (length > *size) {
        error = path + " grew while it was read";
        return std::nullopt;
    }
    // Drops the spare byte: a 100-byte file is read into 101 bytes, and a length of 100 cuts the
    // text back.
    text.resize(length);
    return text;
}

}  // namespace kaspotrd::gdal
