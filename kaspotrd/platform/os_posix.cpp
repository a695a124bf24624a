// The native calls behind the seam, for POSIX systems: open(2), fstat(2), mmap(2), calloc, and lstat(2) with
// opendir(3) for side files whose names differ in letter case.
#include "platform/os_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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

// A POSIX mapping needs no object of its own: the open file stands for it, and mmap makes the view.
NativeHandle createMapping(NativeHandle file, std::uint64_t length) noexcept {
    return length == 0 ? invalidHandle : file;
}

const void* mapView(NativeHandle mapping, std::uint64_t length) noexcept {
    void* view =
        ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, static_cast<int>(mapping), 0);
    return view == MAP_FAILED ? nullptr : view;
}

void unmapView(const void* view, std::uint64_t length) noexcept {
    ::munmap(const_cast<void*>(view), static_cast<std::size_t>(length));
}

void closeMapping(NativeHandle /*mapping*/) noexcept {}

void closeFile(NativeHandle file) noexcept { ::close(static_cast<int>(file)); }

void* allocateZeroed(std::size_t size) noexcept { return std::calloc(size == 0 ? 1 : size, 1); }

void release(void* block) noexcept { std::free(block); }

bool entryExists(const char* path) noexcept {
    struct stat status = {};
    return ::lstat(path, &status) == 0;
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
