// The hosts' calls to a POSIX system.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "host/host_system.h"

namespace kaspotrd::host::system {

// Gives the hosts their file reading, path splitting and module loading on POSIX systems. A
// descriptor from openForReading serves regularFileSize and readAt until closeFile, and a library
// from loadLibrary serves findFunction until unloadLibrary. Nothing is kept between calls except
// what the system holds behind those two.
const char* const moduleFileName = "kaspotrd80.so";
const char separator = '/';

std::size_t lastSeparator(const std::string& path) { return path.rfind('/'); }

std::string directoryOf(const std::string& path) {
    std::size_t last = lastSeparator(path);
    // "d/a.img" gives "d" and "a.img" gives ".". For "/a.img" the separator is at 0, so one
    // character is kept to give "/" and not an empty string.
    return last == std::string::npos ? "." : path.substr(0, last == 0 ? 1 : last);
}

std::string lastSystemError() { return std::strerror(errno); }

NativeFile openForReading(const std::string& path, std::string& error) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = lastSystemError();
        return noFile;
    }
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return descriptor;
}

std::optional<std::uint64_t> regularFileSize(NativeFile file) {
    struct stat status = {};
    // Asking the descriptor and not the path ties the answer to the file actually opened, even if
    // the path is renamed meanwhile.
    if (::fstat(static_cast<int>(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::int64_t readAt(NativeFile file, void* buffer, std::uint32_t count, std::uint64_t offset) {
    for (;;) {
        ssize_t got = ::pread(static_cast<int>(file), buffer, count, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

void closeFile(NativeFile file) { ::close(static_cast<int>(file)); }

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void* loadLibrary(const std::string& path, std::string& error) {
    // The system loader searches its own path for a name without a slash; a file name is meant here.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // and not a later call.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        error = ::dlerror();
    }
    return library;
}

AnyFunction findFunction(void* library, const char* name) {
    return reinterpret_cast<AnyFunction>(::dlsym(library, name));
}

void unloadLibrary(void* library) { ::dlclose(library); }

}  // namespace kaspotrd::host::system
