// The native calls behind the seam, for POSIX systems: open(2), fstat(2), pread(2), calloc, and lstat(2) with
// opendir(3) for side files whose names differ in letter case.
#include "platform/os_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kaspotrd::platform::native {

NativeHandle openForReading(const char* path) noexcept {
    // O_NONBLOCK keeps a FIFO from blocking the open; such a file is then turned away as not regular.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return invalidHandle;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return invalidHandle;
    }
    return fd;
}

bool queryLength(NativeHandle file, std::uint64_t& length) noexcept {
    struct stat status = {};
    if (::fstat(static_cast<int>(file), &status) != 0 || status.st_size < 0) {
        return false;
    }
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool readFromStart(NativeHandle file, void* buffer, std::size_t size, std::size_t& got) noexcept {
    got = 0;
    while (got < size) {
        ssize_t read =
            ::pread(static_cast<int>(file), static_cast<char*>(buffer) + got, size - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return false;
        }
        if (read == 0) {
            break;  // the file ends sooner than asked: it shrank, or the caller asked past its end
        }
        got += static_cast<std::size_t>(read);
    }
    return true;
}

void closeFile(NativeHandle file) noexcept { ::close(static_cast<int>(file)); }

void* allocateZeroed(std::size_t size) noexcept { return std::calloc(size == 0 ? 1 : size, 1); }

void release(void* block) noexcept { std::free(block); }

bool entryExists(const char* path) noexcept {
    struct stat status = {};
    return ::lstat(path, &status) == 0;
}

bool directoryStamp(const char* path, DirectoryStamp& stamp) noexcept {
    struct stat status = {};
    if (::stat(path, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.changed = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return true;
}

NativeHandle openDirectory(const char* path) noexcept {
    DIR* directory = ::opendir(path);
    return directory == nullptr ? invalidHandle : reinterpret_cast<NativeHandle>(directory);
}

bool readDirectoryEntry(NativeHandle directory, const char*& name) noexcept {
    // readdir answers null both at the end and on failure; only errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(reinterpret_cast<DIR*>(directory));
    name = entry == nullptr ? nullptr : entry->d_name;
    return entry != nullptr || errno == 0;
}

void closeDirectory(NativeHandle directory) noexcept { ::closedir(reinterpret_cast<DIR*>(directory)); }

}  // namespace kaspotrd::platform::native
