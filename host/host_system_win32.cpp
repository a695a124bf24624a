// The hosts' calls to Windows, with paths in the system code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "host/host_system.h"

namespace kaspotrd::host::system {

// Gives the hosts their file reading, path splitting and module loading through the ANSI Windows
// calls. A handle travels as the integer NativeFile and asHandle turns it back for each call,
// until closeFile ends it. Failures that carry a reason take it from lastSystemError, which must
// run before another system call replaces the thread's error code.
const char* const moduleFileName = "kaspotrd80.dll";
const char separator = '\\';

std::size_t lastSeparator(const std::string& path) {
    std::size_t last = path.find_last_of("/\\");
    // In "C:a.img" no slash is found and the colon at 1 counts as the separator, so the file name
    // after it is "a.img".
    if (last == std::string::npos && path.size() >= 2 && path[1] == ':') {
        return 1;
    }
    return last;
}

std::string directoryOf(const std::string& path) {
    std::size_t last = lastSeparator(path);
    return last == std::string::npos ? "." : path.substr(0, last == 0 ? 1 : last);
}

std::string lastSystemError() {
    DWORD code = GetLastError();
    char text[512];
    // The inserts are ignored because no arguments are passed to fill them. Code 2 on an English
    // system ends up as "The system cannot find the file specified (Windows error 2)"; a code
    // without a text gives "error" and the number.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    // Without the line break and full stop the system's text ends with.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
        --length;
    }
    std::string reason = length > 0 ? std::string(text, length) : "error";
    return reason + " (Windows error " + std::to_string(code) + ")";
}

namespace {

HANDLE asHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

NativeFile openForReading(const std::string& path, std::string& error) {
    // Backup semantics let a directory open too, so that it is reported as no regular file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        return noFile;
    }
    return reinterpret_cast<NativeFile>(file);
}

std::optional<std::uint64_t> regularFileSize(NativeFile file) {
    BY_HANDLE_FILE_INFORMATION information{};
    // The type test rules out pipes and consoles, the attribute test the directories that
    // openForReading lets through.
    if (GetFileType(asHandle(file)) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(asHandle(file), &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The high half is widened before the shift, which would otherwise overflow 32 bits: high 1
    // and low 5 give 4294967301.
    return (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
}

std::int64_t readAt(NativeFile file, void* buffer, std::uint32_t count, std::uint64_t offset) {
    // The offset travels in two 32-bit halves. As each call names its own offset, it does not
    // matter where an earlier read left the handle's position.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (ReadFile(asHandle(file), buffer, count, &got, &at) == 0) {
        // With an explicit offset, a read starting at or past the end fails with ERROR_HANDLE_EOF,
        // which becomes the 0 that callers expect at the end.
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return got;
}

void closeFile(NativeFile file) { CloseHandle(asHandle(file)); }

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void* loadLibrary(const std::string& path, std::string& error) {
    // LoadLibraryA searches the system's path for a name without a separator, and wants backslashes.
    std::string file = lastSeparator(path) == std::string::npos ? ".\\" + path : path;
    for (char& c : file) {
        c = c == '/' ? '\\' : c;
    }
    HMODULE library = LoadLibraryA(file.c_str());
    if (library == nullptr) {
        error = lastSystemError();
    }
    return reinterpret_cast<void*>(library);
}

AnyFunction findFunction(void* library, const char* name) {
    return reinterpret_cast<AnyFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// Function pointers from findFunction must not be called once the library's last reference is
// released.
void unloadLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace kaspotrd::host::system
