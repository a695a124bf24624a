// The native calls behind the seam, for POSIX systems: open(2), fstat(2), pread(2) and calloc. The directory
// calls behind the seam are the system's own as the side-file rules list a folder.
#include "platform/os_calls.h"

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

}  // namespace kaspotrd::platform::native
