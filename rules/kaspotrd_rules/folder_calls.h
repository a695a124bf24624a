// The directory calls a side-file lookup lists a folder with: the system's own for hosts, or a set of the
// caller's (the module passes its seam, which tests can make fail). Windows file calls match names without
// regard to letter case themselves, so there is no listing there.
#ifndef KASPOTRD_RULES_FOLDER_CALLS_H
#define KASPOTRD_RULES_FOLDER_CALLS_H

#ifndef _WIN32

#include <cstdint>

namespace kaspotrd::rules {

// An open folder listing; noFolder when there is none.
using FolderHandle = std::intptr_t;
inline constexpr FolderHandle noFolder = -1;

// What tells a directory's listing unchanged: the directory itself, and when an entry was last added, removed or
// renamed in it (nanoseconds since 1970).
struct DirectoryStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed = 0;
    bool operator==(const DirectoryStamp& other) const {
        return device == other.device && inode == other.inode && changed == other.changed;
    }
};

struct DirectoryCalls {
    // Whether path names an entry of any kind, a dangling link included.
    bool (*entryExists)(const char* path) noexcept;
    // The stamp of the directory at path; false when it cannot be had.
    bool (*directoryStamp)(const char* path, DirectoryStamp& stamp) noexcept;
    // The directory at path opened for listing its names; noFolder on failure.
    FolderHandle (*openDirectory)(const char* path) noexcept;
    // The next name of the listing, valid until the next call; null at the end. False on failure.
    bool (*readDirectoryEntry)(FolderHandle directory, const char*& name) noexcept;
    void (*closeDirectory)(FolderHandle directory) noexcept;
};

// The system's own directory calls.
const DirectoryCalls& systemDirectoryCalls();

}  // namespace kaspotrd::rules

#endif

#endif  // KASPOTRD_RULES_FOLDER_CALLS_H
