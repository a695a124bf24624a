// The system's directory calls, for side-file lookups that differ in letter case.
#include "kaspotrd_rules/folder_calls.h"

#ifndef _WIN32

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace kaspotrd::rules {

namespace {

// lstat looks at a link itself, so a link whose target is gone still counts as existing. Any
// failure counts as absent.
bool entryExists(const char* path) noexcept {
    struct stat status = {};
    return ::lstat(path, &status) == 0;
}

// stat follows links, so a link to a folder passes. stamp is written only on success.
bool directoryStamp(const char* path, DirectoryStamp& stamp) noexcept {
    struct stat status = {};
    if (::stat(path, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    // Widened to 64 bits before multiplying, so that a narrower time_t cannot overflow: 2 s and 5
    // ns give 2000000005.
    stamp.changed = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return true;
}

FolderHandle openDirectory(const char* path) noexcept {
    DIR* directory = ::opendir(path);
    return directory == nullptr ? noFolder : reinterpret_cast<FolderHandle>(directory);
}

// The end of the folder is true with a null name, a failure false with a null name. A name belongs
// to the directory stream and holds only until its next read or its closing.
bool readDirectoryEntry(FolderHandle directory, const char*& name) noexcept {
    // readdir answers null both at the end and on failure; only errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(reinterpret_cast<DIR*>(directory));
    name = entry == nullptr ? nullptr : entry->d_name;
    return entry != nullptr || errno == 0;
}

void closeDirectory(FolderHandle directory) noexcept { ::closedir(reinterpret_cast<DIR*>(directory)); }

}  // namespace

const DirectoryCalls& systemDirectoryCalls() {
    static constexpr DirectoryCalls calls{entryExists, directoryStamp, openDirectory, readDirectoryEntry,
                                          closeDirectory};
    return calls;
}

}  // namespace kaspotrd::rules

#endif
