// Finding a side file whose name may differ in letter case.
#include "kaspotrd_rules/side_files.h"

#include <cstddef>

#include "folder_names.h"
#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/side_paths.h"

namespace kaspotrd::rules {

bool SideNameChoice::matches(std::string_view name) const { return equalsIgnoringAsciiCase(name, wanted_); }

bool SideNameChoice::offer(std::string_view name) {
    if (name == wanted_) {
        best_ = std::string(name);
        return false;
    }
    if (matches(name) && (!best_ || name < *best_)) {
        best_ = std::string(name);
    }
    return true;
}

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
    return findSidePath(imagePath, extension, systemDirectoryCalls());
}

#endif

}  // namespace kaspotrd::rules
