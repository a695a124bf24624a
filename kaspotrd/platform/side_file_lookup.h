// The case-insensitive side-file lookup over a chosen set of directory calls: the system's for hosts, the
// seam's for the module.
#ifndef KASPOTRD_PLATFORM_SIDE_FILE_LOOKUP_H
#define KASPOTRD_PLATFORM_SIDE_FILE_LOOKUP_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/os_calls.h"

namespace kaspotrd::platform {

#ifndef _WIN32
struct DirectoryCalls {
    bool (*entryExists)(const char* path) noexcept;
    bool (*directoryStamp)(const char* path, DirectoryStamp& stamp) noexcept;
    NativeHandle (*openDirectory)(const char* path) noexcept;
    bool (*readDirectoryEntry)(NativeHandle directory, const char*& name) noexcept;
    void (*closeDirectory)(NativeHandle directory) noexcept;
};

// The side file of imagePath as side_file.h describes it, found through calls.
std::optional<std::string> findSidePath(std::string_view imagePath, std::string_view extension,
                                        const DirectoryCalls& calls);
#endif

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_SIDE_FILE_LOOKUP_H
