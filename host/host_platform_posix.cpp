// kaspot's calls to a POSIX system.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_platform.h"
#include "interrupt_slots.h"

namespace kaspot::platform {

// Carries out kaspot's file, signal and library work through POSIX and C library calls, handing
// failures back as return values with the reason copied into error where the caller passes one.
// Reading goes through the descriptor from openForReading, which regularFileSize and readAt use
// until closeFile. For output, createUniqueFile makes a fresh file, flushToDisk stores its
// contents and replaceFile can then move it over the final name. The paths held for removal are
// shared state: removeOnInterrupt adds them, stopRemovingOnInterrupt releases them and the signal
// handler unlinks them.
const char* const moduleFileName = "kaspotrd80.so";
const char separator = '/';

std::size_t lastSeparator(const std::string& path) { return path.rfind('/'); }

std::string lastCError() { return std::strerror(errno); }

std::string pathAsUtf8(const std::string& path) { return path; }

NativeFile openForReading(const std::string& path, std::string& error) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = lastCError();
        return noFile;
    }
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return descriptor;
}

std::optional<std::uint64_t> regularFileSize(NativeFile file) {
    struct stat status {};
    if (::fstat(static_cast<int>(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

// pread takes the offset itself and leaves the descriptor's position alone. Only a call
// interrupted by a signal is repeated; a short count goes back as it is, so the caller must
// compare it with count.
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

bool isDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::vector<std::string>> directoryEntries(const std::string& directory, std::string& error) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        error = lastCError();
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    ::closedir(listing);
    return names;
}

std::string comparableName(const std::string& name) { return name; }

std::optional<bool> sameExistingFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) {
        return std::nullopt;
    }
    // Inode numbers are unique only within one device, so both fields must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// The path with its directory resolved (symbolic links, "..", repeated slashes) and its last component kept
// as written; empty when the directory cannot be resolved.
std::string entryName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // "a.tif" gives ".", "/a.tif" gives "/" and "x/a.tif" gives "x". The root needs its own case
    // because the text before its slash is empty.
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (::realpath(directory.c_str(), resolved) == nullptr) {
        return {};
    }
    return std::string(resolved) + "/" + name;
}

}  // namespace

bool sameEntry(const std::string& first, const std::string& second) {
    std::string firstEntry = entryName(first);
    // An unresolvable directory gives an empty name, and the first test keeps two such paths from
    // counting as equal. The last component is not followed, so a symbolic link and its target are
    // different entries here, though sameExistingFile finds them the same.
    return !firstEntry.empty() && firstEntry == entryName(second);
}

namespace {

// Files are created 0600 by mkstemp; the finished output gets the permissions a plain creation would give.
void applyUsualPermissions(int descriptor) {
    // The mask can only be read by setting it, hence the second call that puts it back. A mask of
    // 022 turns 0666 into 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

std::FILE* createUniqueFile(const std::string& prefix, std::string& name, std::string& error) {
    std::string pattern = prefix + "XXXXXX";
    // mkstemp writes the name it chose over the six X's, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int descriptor = ::mkstemp(buffer.data());
    if (descriptor < 0) {
        error = lastCError();
        return nullptr;
    }
    applyUsualPermissions(descriptor);
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        // The reason is taken first, since close and unlink may change errno.
        error = lastCError();
        ::close(descriptor);
        ::unlink(buffer.data());
        return nullptr;
    }
    name = buffer.data();
    return file;
}

bool flushToDisk(std::FILE* file, std::string& error) {
    // fflush must come first: it hands the C library's buffer to the system, and fsync can only
    // store what the system already has.
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        error = lastCError();
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    // rename works only within one file system, so from has to lie on the same one as to.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = lastCError();
        return false;
    }
    return true;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

namespace {

InterruptSlots<PATH_MAX> interruptedTemporaries;

// Runs as a signal handler, so it may only do what is allowed there, as unlink is. Restoring the
// default action and raising the signal again ends the process by that signal, which lets the
// parent process see the true cause.
void removeTemporariesAndDie(int signalNumber) {
    interruptedTemporaries.removeAll([](const char* path) { ::unlink(path); });
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

int removeOnInterrupt(const std::string& path) {
    // The static's initialiser runs once, even with several threads calling, so the handlers are
    // installed at the first held path and stay installed after its ticket is dropped.
    static const bool installed = [] {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            std::signal(signalNumber, removeTemporariesAndDie);
        }
        return true;
    }();
    static_cast<void>(installed);
    return interruptedTemporaries.hold(path);
}

void stopRemovingOnInterrupt(int ticket) { interruptedTemporaries.drop(ticket); }

// The duplicate shares the file position with file but not its C library buffer, so bytes still
// buffered there are not visible through it.
int duplicateForTiff(std::FILE* file) { return ::dup(::fileno(file)); }

void closeTiffDuplicate(int duplicate) { ::close(duplicate); }

bool standardErrorIsTerminal() { return ::isatty(2) == 1; }

std::FILE* binaryStandardOutput() { return stdout; }

void* loadLibrary(const std::string& path, std::string& error) {
    // The system loader searches its own path for a name without a slash; a file name is meant here.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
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

std::string executablePath() {
    std::vector<char> buffer(4096);
    // readlink adds no terminating null, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length <= 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace kaspot::platform
