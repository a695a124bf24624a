// kaspot's calls to a POSIX system.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "system/interrupt_slots.h"
#include "system/os.h"

namespace kaspot::os {

std::string lastCError() { return std::strerror(errno); }

std::string pathAsUtf8(const std::string& path) { return path; }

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

std::FILE* createUniqueFile(const std::string& prefix, std::string& name, std::string& error) {
    std::string pattern = prefix + "XXXXXX";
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
        error = lastCError();
        ::close(descriptor);
        ::unlink(buffer.data());
        return nullptr;
    }
    name = buffer.data();
    return file;
}

bool flushToDisk(std::FILE* file, std::string& error) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        error = lastCError();
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = lastCError();
        return false;
    }
    return true;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

namespace {

InterruptSlots<PATH_MAX> interruptedTemporaries;

void removeTemporariesAndDie(int signalNumber) {
    interruptedTemporaries.removeAll([](const char* path) { ::unlink(path); });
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
