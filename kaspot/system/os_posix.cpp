// kaspot's calls to a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Changed two seconds or more before this process started: file times are coarser than the clock (by a timer
// tick on Linux's own file systems, two seconds on FAT), and a file server's clock is not this one.
bool changedBeforeStart(const struct stat& status) {
    constexpr std::time_t margin = 2;
    return status.st_mtim.tv_sec < processStart.tv_sec - margin ||
           (status.st_mtim.tv_sec == processStart.tv_sec - margin && status.st_mtim.tv_nsec < processStart.tv_nsec);
}

// An exclusive hold on the open file, which removeIfLeftOver of another kaspot cannot take while it lasts.
bool holdWhileOpen(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

// The mark that makes a file kaspot's own temporary: set when it is made, on a file system that keeps extended
// attributes, and only on a file held while open, so that a marked file no one holds is a killed run's. A name
// alone proves nothing: a user may name a file so.
constexpr const char* temporaryMark = "user.kaspot.temporary";
constexpr char temporaryMarkValue[] = "1";

bool markAsTemporary(int descriptor) {
    return ::fsetxattr(descriptor, temporaryMark, temporaryMarkValue, sizeof temporaryMarkValue, XATTR_CREATE) == 0;
}

bool isMarkedTemporary(int descriptor) {
    char value[sizeof temporaryMarkValue] = {};
    ssize_t length = ::fgetxattr(descriptor, temporaryMark, value, sizeof value);
    return length == static_cast<ssize_t>(sizeof temporaryMarkValue) &&
           std::memcmp(value, temporaryMarkValue, sizeof value) == 0;
}

void endTemporaryMark(int descriptor) { ::fremovexattr(descriptor, temporaryMark); }

std::FILE* openedForWriting(int descriptor, std::string& error) {
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = lastCError();
        ::close(descriptor);
    }
    return file;
}

// The signals that end kaspot after it removes its temporaries; blocked on a thread while it makes or names one,
// which the handler, on another thread, waits for. SIGPIPE is not among them: it is ignored, and a write to a
// closed pipe fails as any other write does.
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : endingSignals) {
        sigaddset(&set, signalNumber);
    }
    return set;
}

class EndingSignalsBlocked {
public:
    EndingSignalsBlocked() {
        sigset_t set = endingSignalSet();
        ::pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~EndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t before_;
};

InterruptSlots<PATH_MAX> interruptedTemporaries;

// The first of the ending signals removes every temporary, waiting for those being made, and ends kaspot by
// that signal. One that comes meanwhile on another thread waits for it (ending the process earlier would leave
// the temporaries not yet removed); on the same thread none comes, since the handler blocks them all.
std::atomic<bool> lineShownOnInterrupt{false};

void removeTemporariesAndDie(int signalNumber) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) {
            ::pause();
        }
    }
    if (lineShownOnInterrupt.load()) {
        static const char clearLine[] = "\r\x1b[K";
        ssize_t written = ::write(STDERR_FILENO, clearLine, sizeof clearLine - 1);
        static_cast<void>(written);  // nothing more can be done for the terminal while ending
    }
    interruptedTemporaries.removeAll([](const char* path) {
        ::unlink(path);
    });
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);  // delivered once the handler returns and the signal is unblocked
}

void removeTemporariesOnEndingSignals() {
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = removeTemporariesAndDie;
        action.sa_mask = endingSignalSet();
        for (int signalNumber : endingSignals) {
            ::sigaction(signalNumber, &action, nullptr);
        }
        return true;
    }();
    static_cast<void>(installed);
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

// The name is chosen here, not by mkstemp, so that the interrupt holds it before the file exists.
std::FILE* createUniqueFile(const std::string& prefix, std::string& name, int& interruptTicket, std::string& error) {
    removeTemporariesOnEndingSignals();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + freshSuffix();
        int descriptor = -1;
        int ticket = -1;
        {
            EndingSignalsBlocked blocked;
            ticket = interruptedTemporaries.begin(candidate);
            if (ticket < 0) {
                error = std::strerror(interruptedTemporaries.interrupted() ? EINTR : ENAMETOOLONG);
                return nullptr;
            }
            // Between the slot's beginning and held only system calls, no allocation: the handler may have
            // stopped another thread anywhere, in the allocator too, and waits for this one.
            descriptor = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (descriptor < 0) {
                int cause = errno;
                interruptedTemporaries.drop(ticket);
                if (cause == EEXIST) {
                    continue;
                }
                error = std::strerror(cause);
                return nullptr;
            }
            if (holdWhileOpen(descriptor)) {
                markAsTemporary(descriptor);
            }
            interruptedTemporaries.held(ticket);
        }
        applyUsualPermissions(descriptor);
        std::FILE* file = openedForWriting(descriptor, error);
        if (file == nullptr) {
            ::unlink(candidate.c_str());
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
    applyUsualPermissions(descriptor);
    holdWhileOpen(descriptor);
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

Placed moveTemporary(std::FILE*& file, const std::string& from, const std::string& to, Placing placing,
                     std::string& error) {
    Placed placed = moveFile(from, to, placing, error);
    if (placed == Placed::done) {
        endTemporaryMark(::fileno(file));
    }
    return placed;
}

Placed nameUnnamedFile(std::FILE* file, const std::string& to, const std::string& temporaryPrefix, Placing placing,
                       std::string& error) {
    int descriptor = ::fileno(file);
    if (placing == Placing::refuseExisting) {
        return placedBy(linkUnnamed(descriptor, to), error);
    }
    removeTemporariesOnEndingSignals();
    const std::string source = descriptorPath(descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporaryPrefix + freshSuffix();
        int cause = 0;
        {
            // The name is the interrupt's to remove from the link to the rename, made here unstopped and, like
            // createUniqueFile's, with system calls alone.
            EndingSignalsBlocked blocked;
            int ticket = interruptedTemporaries.begin(temporary);
            if (ticket < 0) {
                cause = interruptedTemporaries.interrupted() ? EINTR : ENAMETOOLONG;
            } else if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                cause = errno;
            } else if (::rename(temporary.c_str(), to.c_str()) != 0) {
                cause = errno;
                ::unlink(temporary.c_str());
            }
            interruptedTemporaries.drop(ticket);
        }
        if (cause != EEXIST) {
            return placedBy(cause, error);
        }
    }
    return placedBy(EEXIST, error);
}

namespace {

// Whether path still names the file status describes: a temporary renamed into place meanwhile is gone.
bool stillNamed(const std::string& path, const struct stat& status) {
    struct stat named = {};
    return ::lstat(path.c_str(), &named) == 0 && named.st_dev == status.st_dev && named.st_ino == status.st_ino;
}

}  // namespace

// A file changed after this run started is no earlier run's left-over; one another process holds is a running
// kaspot's (its mark may already be gone: it is being put in place). A killed run's is older, marked and held by
// no one; it is removed while this run holds it, and only if the name still leads to it.
LeftOver removeIfLeftOver(const std::string& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT ? LeftOver::gone : LeftOver::unproven;
    }
    struct stat status = {};
    LeftOver found = LeftOver::unproven;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        bool marked = isMarkedTemporary(descriptor);
        found = !changedBeforeStart(status)  ? LeftOver::inUse
                : !holdWhileOpen(descriptor) ? LeftOver::inUse
                : !stillNamed(path, status)  ? LeftOver::gone
                : !marked                    ? LeftOver::unproven
                                             : LeftOver::removed;
    }
    if (found == LeftOver::removed && ::unlink(path.c_str()) != 0) {
        found = LeftOver::gone;
    }
    ::close(descriptor);
    return found;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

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

bool standardOutputIsTerminal() { return ::isatty(1) == 1; }

void ignoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

std::size_t terminalColumns() {
    winsize size = {};
    return ::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

namespace {

volatile std::sig_atomic_t sizeChanged = 0;

void noteSizeChange(int /*signalNumber*/) { sizeChanged = 1; }

}  // namespace

void clearLineOnInterrupt(bool clear) {
    if (clear) {
        removeTemporariesOnEndingSignals();
    }
    lineShownOnInterrupt.store(clear);
}

void watchTerminalSize() {
    struct sigaction action = {};
    action.sa_handler = noteSizeChange;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
}

bool terminalResized() {
    if (sizeChanged == 0) {
        return false;
    }
    sizeChanged = 0;
    return true;
}

bool enableLineClearing() { return true; }

std::FILE* binaryStandardOutput() { return stdout; }

std::string executablePath() {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length <= 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace kaspot::os
