// The driver's own reads of the files beside an image.
#include "side_text.h"

#include <cpl_vsi.h>

#include <memory>

namespace kaspotrd::gdal {

namespace {

struct VsiCloser {
    void operator()(VSILFILE* file) const { VSIFCloseL(file); }
};

// The size of the regular file at path, when it is one.
std::optional<vsi_l_offset> regularFileSize(const std::string& path) {
    VSIStatBufL status{};
    if (path.empty() || VSIStatL(path.c_str(), &status) != 0 || !VSI_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<vsi_l_offset>(status.st_size);
}

}  // namespace

bool isReadableSideFile(const std::string& path) {
    std::optional<vsi_l_offset> size = regularFileSize(path);
    return size && *size <= static_cast<vsi_l_offset>(maxSideFileBytes);
}

std::optional<std::string> readSideText(const std::string& path, std::string& error) {
    std::optional<vsi_l_offset> size = regularFileSize(path);
    if (!size) {
        error = path + " is absent or no regular file";
        return std::nullopt;
    }
    if (*size > static_cast<vsi_l_offset>(maxSideFileBytes)) {
        error = path + " is longer than " + std::to_string(maxSideFileBytes) + " bytes";
        return std::nullopt;
    }
    std::unique_ptr<VSILFILE, VsiCloser> file(VSIFOpenL(path.c_str(), "rb"));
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
    text.resize(length);
    return text;
}

}  // namespace kaspotrd::gdal
