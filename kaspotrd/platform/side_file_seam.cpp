// The module's own side-file lookup, through the system seam.
#include "platform/side_file.h"

#include "kaspotrd_rules/side_files.h"
#include "kaspotrd_rules/side_paths.h"
#include "platform/os_calls.h"

namespace kaspotrd::platform {

// On Windows the answer is that of rules::sidePath as it stands; elsewhere rules::findSidePath
// looks through the seam's directory calls rather than the system's, so a call that tests make
// fail fails here too.
std::optional<std::string> seamSidePath(std::string_view imagePath, std::string_view extension) {
#ifdef _WIN32
    return rules::sidePath(imagePath, extension);
#else
    static constexpr rules::DirectoryCalls seamCalls{os::entryExists, os::directoryStamp, os::openDirectory,
                                                     os::readDirectoryEntry, os::closeDirectory};
    return rules::findSidePath(imagePath, extension, seamCalls);
#endif
}

}  // namespace kaspotrd::platform
