// Finding a side file whose name may differ in letter case, and the hosts' entry to it over the system's calls.
#include "platform/side_file.h"

#include <cstddef>

#include "platform/folder_names.h"
#include "platform/path_parts.h"
#include "platform/side_file_lookup.h"

namespace kaspotrd::platform {

#ifdef _WIN32

// The system's file calls fold letter case themselves.
std::optional<std::string> existingSidePath(std::string_view imagePath, std::string_view extension) {
    return sidePath(imagePath, extension);
}

#else

std::optional<std::string> findSidePath(std::string_view imagePath, std::string_view extension,
                                        const DirectoryCalls& calls) {
    std::optional<std::string> joined = sidePath(imagePath, extension);
    if (!joined || calls.entryExists(joined->c_str())) {
        return joined;
    }
    // The system's folder and name: up to and after the last slash, whatever the drive and backslash rules
    // of the joining made of the pieces.
    std::size_t slash = joined->rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string folder = slash == std::string::npos ? std::string(".") : joined->substr(0, nameStart);
    std::optional<std::string> found = findNameIgnoringCase(folder, std::string_view(*joined).substr(nameStart), calls);
    if (found) {
        joined->replace(nameStart, std::string::npos, *found);
    }
    return joined;
}

std::optional<std::string> existingSidePath(std::string_view imagePath, std::string_view extension) {
    static constexpr DirectoryCalls systemCalls{native::entryExists, native::directoryStamp, native::openDirectory,
                                                native::readDirectoryEntry, native::closeDirectory};
    return findSidePath(imagePath, extension, systemCalls);
}

#endif

}  // namespace kaspotrd::platform
