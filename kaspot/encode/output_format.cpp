// The output formats kaspot writes, told by the output's extension.
#include "encode/output_format.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>

#include "system/os.h"

namespace kaspot {

std::string formatList(const std::string& prefix) {
    std::string list;
    const std::size_t count = std::size(formatExtensions);
    for (std::size_t at = 0; at < count; ++at) {
        // The separator goes before each entry and depends on its position: none before the first,
        // " or " before the last. With prefix "." the list reads ".png, .tif, .tiff, .ppm or
        // .pgm".
        list += (at == 0 ? "" : at + 1 == count ? " or " : ", ") + prefix + formatExtensions[at].extension;
    }
    return list;
}

std::optional<OutputFormat> formatForPath(const std::string& path) {
    std::size_t separator = os::lastSeparator(path);
    std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: "out.png/image" names no format.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
        return std::nullopt;
    }
    std::string extension = path.substr(dot + 1);
    // Taking unsigned char matters: tolower is undefined for negative values, which bytes above
    // 127 become where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    for (const FormatExtension& known : formatExtensions) {
        if (extension == known.extension) {
            return known.format;
        }
    }
    return std::nullopt;
}

}  // namespace kaspot
