// The side file (".hdr", ".clr", ".pal") of an image under the name the module's file calls find it by, as the
// side-file rules find it (kaspotrd_rules/side_files.h), through the module's system seam.
#ifndef KASPOTRD_PLATFORM_SIDE_FILE_H
#define KASPOTRD_PLATFORM_SIDE_FILE_H

#include <optional>
#include <string>
#include <string_view>

namespace kaspotrd::platform {

// The path of the side file the module opens for imagePath: the existing one, letter case as found, or the
// joined path when none exists; empty where the joined path is. The seam's calls can be made to fail by tests.
std::optional<std::string> seamSidePath(std::string_view imagePath, std::string_view extension);

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_SIDE_FILE_H
