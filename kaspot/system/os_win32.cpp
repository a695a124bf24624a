// kaspot's calls to Windows, with paths in the system code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The C runtime's descriptors over Win32 handles.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "system/fresh_suffix.h"
#include "system/interrupt_slots.h"
#include "system/os.h"

namespace kaspot::os {

using kaspotrd::host::system::lastSystemError;

std::string lastCError() { return std::strerror(errno); }

std::string pathAsUtf8(const std::string& path) {
    if (path.empty() || path.size() > INT_MAX / 4) {
        return path;
    }
    int wide = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), text.data(), wide);
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {

// The file's identity and attributes, following links as an open does; directories too.
std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    return information;
}

}  // namespace

bool isDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::vector<std::string>> directoryEntries(const std::string& directory, std::string& error) {
    std::string pattern = directory;
    if (pattern.empty() || lastSeparator(pattern) != pattern.size() - 1) {
        pattern += '\\';
    }
    pattern += '*';
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        return std::nullopt;
    }
    std::vector<std::string> names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
    return names;
}

// Windows file names compare without regard to case, in the system code page's letters.
std::string comparableName(const std::string& name) {
    std::string folded = name;
    if (!folded.empty()) {
        CharLowerBuffA(folded.data(), static_cast<DWORD>(folded.size()));
    }
    return folded;
}

std::optional<bool> sameExistingFile(const std::string& first, const std::string& second) {
    std::optional<BY_HANDLE_FILE_INFORMATION> a = fileInformation(first);
    std::optional<BY_HANDLE_FILE_INFORMATION> b = fileInformation(second);
    if (!a || !b) {
        return std::nullopt;
    }
    return a->dwVolumeSerialNumber == b->dwVolumeSerialNumber && a->nFileIndexHigh == b->nFileIndexHigh &&
           a->nFileIndexLow == b->nFileIndexLow;
}

namespace {

// The full path, with "." and ".." resolved and every separator a backslash; empty when it cannot be made.
std::string fullPath(const std::string& path) {
    DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return {};
    }
    std::vector<char> buffer(needed);
    DWORD length = GetFullPathNameA(path.c_str(), needed, buffer.data(), nullptr);
    return length == 0 || length >= needed ? std::string() : std::string(buffer.data(), length);
}

}  // namespace

// Windows file names compare without regard to case.
bool sameEntry(const std::string& first, const std::string& second) {
    std::string a = fullPath(first);
    std::string b = fullPath(second);
    return !a.empty() && !b.empty() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

namespace {

// The console runs its handler on a thread of its own while the conversions go on.
InterruptSlots<MAX_PATH + 1> interruptedTemporaries;

std::atomic<bool> lineShownOnInterrupt{false};

BOOL WINAPI removeTemporariesAndEnd(DWORD /*event*/) {
    if (lineShownOnInterrupt.load()) {
        static const char clearLine[] = "\r\x1b[K";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), clearLine, sizeof clearLine - 1, &written, nullptr);
    }
    interruptedTemporaries.removeAll([](const char* path) {
        DeleteFileA(path);
    });
    return FALSE;  // the default handler then ends the process
}

void removeTemporariesOnInterrupt() {
    static const bool installed = SetConsoleCtrlHandler(removeTemporariesAndEnd, TRUE) != 0;
    static_cast<void>(installed);
}

}  // namespace

std::FILE* createUniqueFile(const std::string& prefix, std::string& name, int& interruptTicket, std::string& error) {
    removeTemporariesOnInterrupt();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + freshSuffix();
        // Held before the file exists: the console's handler, on a thread of its own, waits for it to be made.
        int ticket = interruptedTemporaries.begin(candidate);
        if (ticket < 0) {
            error = interruptedTemporaries.interrupted() ? "kaspot is interrupted" : "too long a name";
            return nullptr;
        }
        // Shared for deletion, so that an interrupt can remove it while it is still open.
        HANDLE handle =
            CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            bool exists = GetLastError() == ERROR_FILE_EXISTS;
            error = lastSystemError();
            interruptedTemporaries.drop(ticket);
            if (exists) {
                continue;
            }
            return nullptr;
        }
        interruptedTemporaries.held(ticket);
        int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
        std::FILE* file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
        if (file == nullptr) {
            error = lastCError();
            if (descriptor < 0) {
                CloseHandle(handle);
            } else {
                _close(descriptor);
            }
            DeleteFileA(candidate.c_str());
            interruptedTemporaries.drop(ticket);
            return nullptr;
        }
        name = candidate;
        interruptTicket = ticket;
        return file;
    }
    error = "no free temporary name";
    return nullptr;
}

bool flushToDisk(std::FILE* file, std::string& error) {
    if (std::fflush(file) != 0) {
        error = lastCError();
        return false;
    }
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) == 0) {
        error = lastSystemError();
        return false;
    }
    return true;
}

Placed moveFile(const std::string& from, const std::string& to, Placing placing, std::string& error) {
    DWORD flags = MOVEFILE_WRITE_THROUGH | (placing == Placing::replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(from.c_str(), to.c_str(), flags) != 0) {
        return Placed::done;
    }
    DWORD cause = GetLastError();
    error = lastSystemError();
    return cause == ERROR_ALREADY_EXISTS || cause == ERROR_FILE_EXISTS ? Placed::nameExists : Placed::failed;
}

// Windows renames only closed files. It keeps no mark of kaspot's on the file either, so no other kaspot removes
// it in the moment between.
Placed moveTemporary(std::FILE*& file, const std::string& from, const std::string& to, Placing placing,
                     std::string& error) {
    bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!closed) {
        error = lastCError();
        return Placed::failed;
    }
    return moveFile(from, to, placing, error);
}

// Windows makes no file without a name: outputs are written under a temporary one.
std::FILE* createUnnamedFile(const std::string& /*directory*/) { return nullptr; }

Placed nameUnnamedFile(std::FILE* /*file*/, const std::string& /*to*/, const std::string& /*temporaryPrefix*/,
                       Placing /*placing*/, std::string& error) {
    error = "no unnamed files on this system";
    return Placed::failed;
}

namespace {

bool changedBeforeStart(const FILETIME& changed) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) == 0) {
        return false;
    }
    return CompareFileTime(&changed, &created) < 0;
}

}  // namespace

// Nothing marks a file as kaspot's here, so none is removed: a file that opens without sharing and was changed
// before this run is no running kaspot's, but may be anyone's.
LeftOver removeIfLeftOver(const std::string& path) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD cause = GetLastError();
        return cause == ERROR_FILE_NOT_FOUND      ? LeftOver::gone
               : cause == ERROR_SHARING_VIOLATION ? LeftOver::inUse
                                                  : LeftOver::unproven;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    bool older = GetFileInformationByHandle(file, &information) != 0 && changedBeforeStart(information.ftLastWriteTime);
    CloseHandle(file);
    return older ? LeftOver::unproven : LeftOver::inUse;
}

void removeFile(const std::string& path) { DeleteFileA(path.c_str()); }

void stopRemovingOnInterrupt(int ticket) { interruptedTemporaries.drop(ticket); }

// The processors of the process's affinity mask (within its processor group), as sched_getaffinity tells them
// on Linux.
unsigned availableProcessors() {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) != 0) {
        for (; processMask != 0; processMask &= processMask - 1) {
            ++count;
        }
    }
    return count > 0 ? count : std::max(1u, std::thread::hardware_concurrency());
}

// libtiff's Windows build takes a file handle where its POSIX build takes a descriptor.
int duplicateForTiff(std::FILE* file) {
    HANDLE own = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    HANDLE duplicate = nullptr;
    if (own == INVALID_HANDLE_VALUE || DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &duplicate, 0,
                                                       FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        return -1;
    }
    return static_cast<int>(reinterpret_cast<std::intptr_t>(duplicate));
}

void closeTiffDuplicate(int duplicate) { CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(duplicate))); }

// _isatty also answers yes for the NUL device; only a console is a terminal here.
bool standardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool standardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::size_t terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == 0) {
        return 80;
    }
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? static_cast<std::size_t>(columns) : 80;
}

void watchTerminalSize() {}

bool terminalResized() { return true; }

void clearLineOnInterrupt(bool clear) {
    if (clear) {
        removeTemporariesOnInterrupt();
    }
    lineShownOnInterrupt.store(clear);
}

bool enableLineClearing() {
    constexpr DWORD virtualTerminal = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING, Windows 10 and later
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) != 0 &&
           ((mode & virtualTerminal) != 0 || SetConsoleMode(console, mode | virtualTerminal) != 0);
}

// Windows raises no signal for a closed pipe: the write fails.
void ignoreBrokenPipes() {}

std::FILE* binaryStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    return stdout;
}

std::string executablePath() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kaspot::os
