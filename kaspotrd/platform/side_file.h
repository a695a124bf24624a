// The side file (".hdr", ".clr", ".pal") of an image under the name the file calls find it by.
//
// Windows file calls match names without regard to letter case, so there the joined path (sidePath) is the
// file. POSIX file systems tell case apart: where nothing has the joined name, the side file is the entry of the
// same folder whose whole name differs from it only in ASCII letter case, so that SCENE.BIL finds SCENE.HDR as
// it does on Windows. The joined name wins when it exists; among several other matches, the first in byte order.
// The choice goes by name alone: a chosen entry that is no regular file counts as absent when opened, as the
// joined one would. The folder is taken as named, up to the last slash. A listing that fails finds nothing.
#ifndef KASPOTRD_PLATFORM_SIDE_FILE_H
#define KASPOTRD_PLATFORM_SIDE_FILE_H

#include <optional>
#include <string>
#include <string_view>

namespace kaspotrd::platform {

// The path of the side file the module opens for imagePath: the existing one, letter case as found, or the
// joined path when none exists; empty where sidePath is. For hosts that read or guard the module's side files:
// it asks the system directly. Throws std::bad_alloc when memory runs out.
std::optional<std::string> existingSidePath(std::string_view imagePath, std::string_view extension);

// The same through the module's system seam, which tests can make fail: what the module itself calls.
std::optional<std::string> seamSidePath(std::string_view imagePath, std::string_view extension);

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_SIDE_FILE_H
