// Splitting an image path into drive, directory, base name and extension, and joining a side file's path.
//
// The rules are the runtime's: a drive only when the second character is a colon, the directory up to and
// including the last slash or backslash, the extension from the last dot of the final component.
#ifndef KASPOTRD_PLATFORM_PATH_PARTS_H
#define KASPOTRD_PLATFORM_PATH_PARTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kaspotrd::platform {

// The longest composed path, and the longest directory or base name, in characters.
inline constexpr std::size_t maxPathLength = 260;
inline constexpr std::size_t maxPathPieceLength = 255;

struct PathParts {
    std::string_view drive;      // "C:" or empty
    std::string_view directory;  // ends with the last separator, or empty
    std::string_view baseName;
    std::string_view extension;  // from the last dot of the final component, or empty
};

// The pieces refer to path's characters.
PathParts splitPath(std::string_view path);

// The path of the file beside imagePath with the same base name and the given extension (".hdr").
// Empty when a piece is longer than maxPathPieceLength or the result longer than maxPathLength: such a path
// is never truncated, since a truncated path could name another file.
std::optional<std::string> sidePath(std::string_view imagePath, std::string_view extension);

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_PATH_PARTS_H
