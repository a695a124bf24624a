// Finding a side file whose name may differ in letter case, and the hosts' entry to it over the system's calls.
#include "platform/side_file.h"

#include <cstddef>

#include "platform/path_parts.h"
#include "platform/side_file_lookup.h"
#include "platform/string_compare.h"

namespace kaspotrd::platform {

#ifdef _WIN32

// The system's file calls fold letter case themselves.
std::optional<std::string> existingSidePath(std::string_view imagePath, std::string_view extension) {
    return sidePath(imagePath, extension);
}

#else

namespace {

// An open listing, closed on every path out.
class DirectoryListing {
public:
    DirectoryListing(const DirectoryCalls& calls, const char* path)
        : calls_(calls), directory_(calls.openDirectory(path)) {}
    ~DirectoryListing() {
        if (directory_ != invalidHandle) {
            calls_.closeDirectory(directory_);
        }
    }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    bool isOpen() const { return directory_ != invalidHandle; }
    // The next name, null at the end; false when the listing fails.
    bool next(const char*& name) { return calls_.readDirectoryEntry(directory_, name); }

private:
    const DirectoryCalls& calls_;
    NativeHandle directory_;
};

// The entry of folder named name letter case aside: name itself if listed, else the first in byte order.
// Nothing when there is none or the listing fails.
std::optional<std::string> findNameIgnoringCase(const std::string& folder, std::string_view name,
                                                const DirectoryCalls& calls) {
    DirectoryListing listing(calls, folder.c_str());
    if (!listing.isOpen()) {
        return std::nullopt;
    }
    std::optional<std::string> first;
    for (;;) {
        const char* entry = nullptr;
        if (!listing.next(entry)) {
            return std::nullopt;
        }
        if (entry == nullptr) {
            return first;
        }
        std::string_view candidate(entry);
        if (candidate == name) {
            return std::string(candidate);
        }
        if (equalsIgnoringAsciiCase(candidate, name) && (!first || candidate < *first)) {
            first = std::string(candidate);
        }
    }
}

}  // namespace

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
    static constexpr DirectoryCalls systemCalls{native::entryExists, native::openDirectory, native::readDirectoryEntry,
                                                native::closeDirectory};
    return findSidePath(imagePath, extension, systemCalls);
}

#endif

}  // namespace kaspotrd::platform
