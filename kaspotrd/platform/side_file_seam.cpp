// The module's own side-file lookup, through the system seam.
#include "platform/path_parts.h"
#include "platform/side_file.h"
#include "platform/side_file_lookup.h"

namespace kaspotrd::platform {

std::optional<std::string> seamSidePath(std::string_view imagePath, std::string_view extension) {
#ifdef _WIN32
    return sidePath(imagePath, extension);
#else
    static constexpr DirectoryCalls seamCalls{os::entryExists, os::directoryStamp, os::openDirectory,
                                              os::readDirectoryEntry, os::closeDirectory};
    return findSidePath(imagePath, extension, seamCalls);
#endif
}

}  // namespace kaspotrd::platform
