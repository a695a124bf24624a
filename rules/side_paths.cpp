// Splitting an image path and joining a side file's path.
#include "kaspotrd_rules/side_paths.h"

namespace kaspotrd::rules {

// Cuts from both ends and leaves the rest as the base name: "C:\maps\a.b.bil" gives "C:",
// "\maps\", "a.b" and ".bil". A piece the path lacks keeps its default.
PathParts splitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    std::size_t lastSeparator = path.find_last_of("/\\");
    if (lastSeparator != std::string_view::npos) {
        parts.directory = path.substr(0, lastSeparator + 1);
        path.remove_prefix(lastSeparator + 1);
    }
    // The folders are already cut off here, so a dot in one of them starts no extension:
    // "maps.d/scene" has none.
    std::size_t lastDot = path.rfind('.');
    if (lastDot != std::string_view::npos) {
        parts.extension = path.substr(lastDot);
        path = path.substr(0, lastDot);
    }
    parts.baseName = path;
    return parts;
}

std::optional<std::string> sidePath(std::string_view imagePath, std::string_view extension) {
    PathParts parts = splitPath(imagePath);
    std::size_t length = parts.drive.size() + parts.directory.size() + parts.baseName.size() + extension.size();
    // length counts the new extension, not the image's own. A path over a limit gives no result
    // rather than a shortened one.
    if (parts.directory.size() > maxDirectoryLength || parts.baseName.size() > maxBaseNameLength ||
        length > maxPathLength) {
        return std::nullopt;
    }
    std::string joined;
    joined.reserve(length);
    joined.append(parts.drive).append(parts.directory).append(parts.baseName).append(extension);
    return joined;
}

}  // namespace kaspotrd::rules
