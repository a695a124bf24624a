// Splitting an image path into drive, directory, base name and extension, and joining a side file's path.
//
// The rules are the runtime's: a drive only when the second character is a colon, the directory up to and
// including the last slash or backslash, the extension from the last dot of the final component.
#ifndef KASPOTRD_RULES_SIDE_PATHS_H
#define KASPOTRD_RULES_SIDE_PATHS_H

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kaspotrd::rules {

// The longest composed path, directory and base name, in characters: the limits of the system's file calls.
#ifdef _WIN32
inline constexpr std::size_t maxPathLength = 260;
inline constexpr std::size_t maxDirectoryLength = 255;
inline constexpr std::size_t maxBaseNameLength = 255;
#else
#if !defined(PATH_MAX) || !defined(NAME_MAX)
#error "the system names no PATH_MAX or NAME_MAX"
#endif
// A path of PATH_MAX characters is still composed, and the system then refuses it, since its PATH_MAX counts the
// ending zero; any longer one is refused here. A directory is bounded only by the whole path.
inline constexpr std::size_t maxPathLength = PATH_MAX;
inline constexpr std::size_t maxDirectoryLength = PATH_MAX;
inline constexpr std::size_t maxBaseNameLength = NAME_MAX;
#endif

struct PathParts {
    std::string_view drive;      // "C:" or empty
    std::string_view directory;  // ends with the last separator, or empty
    std::string_view baseName;
    std::string_view extension;  // from the last dot of the final component, or empty
};

// The pieces refer to path's characters.
PathParts splitPath(std::string_view path);

// The path of the file beside imagePath with the same base name and the given extension (".hdr").
// Empty when the directory or base name is longer than its limit or the result longer than maxPathLength: such
// a path is never truncated, since a truncated path could name another file.
std::optional<std::string> sidePath(std::string_view imagePath, std::string_view extension);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_SIDE_PATHS_H
