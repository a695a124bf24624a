// kaspot's calls to a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "system/fresh_suffix.h"
#include "system/interrupt_slots.h"
#include "system/os.h"

namespace kaspot::os {

std::string lastCError() { return std::strerror(errno); }

std::string pathAsUtf8(const std::string& path) { return path; }

bool isDirectory(const std::string& path) {
    struct stat status = {};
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
    struct stat a = {};
    struct stat b = {};
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) {
        return std::nullopt;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// The path with its directory resolved (symbolic links, "..", repeated slashes) and its last component kept
// as written; empty when the directory cannot be resolved.
std::string entryName(const std::string& path) {
    std::size_t slash = path.rfind('/');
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
    return !firstEntry.empty() && firstEntry == entryName(second);
}

namespace {

// Files are created 0600 by mkstemp; the finished output gets the permissions a plain creation would give.
void applyUsualPermissions(int descriptor) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

namespace {

// The moment this process started, by the clock file times are kept by; files changed before it are not of
// this run.
const timespec processStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool changedBeforeStart(const struct stat& status) {
    return status.st_mtim.tv_sec < processStart.tv_sec ||
           (status.st_mtim.tv_sec == processStart.tv_sec && status.st_mtim.tv_nsec < processStart.tv_nsec);
}

// An exclusive hold on the open file, which removeIfLeftOver of another kaspot cannot take while it lasts.
bool holdWhileOpen(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

std::FILE* openedForWriting(int descriptor, std::string& error) {
    applyUsualPermissions(descriptor);
    holdWhileOpen(descriptor);
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = lastCError();
        ::close(descriptor);
    }
    return file;
}

std::string descriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// The name to for an unnamed file, failing when to exists.
int linkUnnamed(int descriptor, const std::string& to) {
    int linked = ::linkat(AT_FDCWD, descriptorPath(descriptor).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
    return linked == 0 ? 0 : errno;
}

// Some file systems cannot rename without replacing: there a new hard link fails as well on an existing name,
// and the old name is dropped after it.
int moveByLink(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

int moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int cause = errno;
    return cause == EINVAL || cause == ENOSYS || cause == EOPNOTSUPP ? moveByLink(from, to) : cause;
}

Placed placedBy(int cause, std::string& error) {
    if (cause == 0) {
        return Placed::done;
    }
    error = std::strerror(cause);
    return cause == EEXIST ? Placed::nameExists : Placed::failed;
}

}  // namespace

std::FILE* createUniqueFile(const std::string& prefix, std::string& name, std::string& error) {
    std::string pattern = prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int descriptor = ::mkstemp(buffer.data());
    if (descriptor < 0) {
        error = lastCError();
        return nullptr;
    }
    std::FILE* file = openedForWriting(descriptor, error);
    if (file == nullptr) {
        ::unlink(buffer.data());
        return nullptr;
    }
    name = buffer.data();
    return file;
}

std::FILE* createUnnamedFile(const std::string& directory) {
    int descriptor = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return nullptr;  // a file system or kernel without unnamed files
    }
    // The name is given through /proc: without it the finished file could not be named.
    struct stat status = {};
    std::string unused;
    if (::stat(descriptorPath(descriptor).c_str(), &status) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return openedForWriting(descriptor, unused);
}

bool flushToDisk(std::FILE* file, std::string& error) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        error = lastCError();
        return false;
    }
    return true;
}

Placed moveFile(const std::string& from, const std::string& to, Placing placing, std::string& error) {
    if (placing == Placing::refuseExisting) {
        return placedBy(moveWithoutReplacing(from, to), error);
    }
    return placedBy(::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno, error);
}

Placed nameUnnamedFile(std::FILE* file, const std::string& to, const std::string& temporaryPrefix, Placing placing,
                       std::string& error) {
    int descriptor = ::fileno(file);
    if (placing == Placing::refuseExisting) {
        return placedBy(linkUnnamed(descriptor, to), error);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = temporaryPrefix + freshSuffix();
        int cause = linkUnnamed(descriptor, temporary);
        if (cause == EEXIST) {
            continue;
        }
        if (cause != 0) {
            return placedBy(cause, error);
        }
        Placed placed = moveFile(temporary, to, Placing::replace, error);
        if (placed != Placed::done) {
            ::unlink(temporary.c_str());
        }
        return placed;
    }
    return placedBy(EEXIST, error);
}

// A file of a kaspot still running is held by it, or was changed after this one started.
void removeIfLeftOver(const std::string& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && changedBeforeStart(status) &&
        holdWhileOpen(descriptor)) {
        ::unlink(path.c_str());
    }
    ::close(descriptor);
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

namespace {

InterruptSlots<PATH_MAX> interruptedTemporaries;

void removeTemporariesAndDie(int signalNumber) {
    interruptedTemporaries.removeAll([](const char* path) {
        ::unlink(path);
    });
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

int removeOnInterrupt(const std::string& path) {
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

unsigned availableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

int duplicateForTiff(std::FILE* file) { return ::dup(::fileno(file)); }

void closeTiffDuplicate(int duplicate) { ::close(duplicate); }

bool standardErrorIsTerminal() { return ::isatty(2) == 1; }

std::FILE* binaryStandardOutput() { return stdout; }

std::string executablePath() {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length <= 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace kaspot::os
