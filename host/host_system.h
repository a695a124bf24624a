// The system calls every host of the module makes: reading the image file at any offset, finding files and
// loading the module. One implementation for POSIX systems and one for Windows.
#ifndef KASPOTRD_HOST_HOST_SYSTEM_H
#define KASPOTRD_HOST_HOST_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kaspotrd::host::system {

// The module's file name, as it lies beside a host and in the installed library directory.
extern const char* const moduleFileName;
// The separator put between a directory and a name.
extern const char separator;

// The position of the last directory separator in path (on Windows also the colon of a drive), or npos.
std::size_t lastSeparator(const std::string& path);
// path's directory: "." when it names none, "/" for a file at the root.
std::string directoryOf(const std::string& path);
// path's last name, after its last separator.
inline std::string fileNameOf(const std::string& path) {
    const std::size_t last = lastSeparator(path);
    return last == std::string::npos ? path : path.substr(last + 1);
}

// The system's text for its latest failed call.
std::string lastSystemError();

// A file open for reading: a descriptor on POSIX systems, a handle on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile noFile = -1;

// Opens path for reading without waiting on a pipe or device; noFile, with the reason in error, when it cannot.
NativeFile openForReading(const std::string& path, std::string& error);
// The size of the open file when it is a regular file.
std::optional<std::uint64_t> regularFileSize(NativeFile file);
// Reads up to count bytes from offset on, leaving no position behind: the count read, 0 at the end, -1 on failure.
std::int64_t readAt(NativeFile file, void* buffer, std::uint32_t count, std::uint64_t offset);
void closeFile(NativeFile file);

bool fileExists(const std::string& path);

// The loaded library, or null with the system's reason in error.
void* loadLibrary(const std::string& path, std::string& error);
using AnyFunction = void (*)();
AnyFunction findFunction(void* library, const char* name);
void unloadLibrary(void* library);

}  // namespace kaspotrd::host::system

#endif  // KASPOTRD_HOST_HOST_SYSTEM_H
