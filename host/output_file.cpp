// An output written beside its final place under a temporary name, and put in place only once complete.
#include "host/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "host/exit_codes.h"

namespace kaspot {

namespace {

// The temporary file an interrupt must remove; a plain buffer, since the signal handler may only unlink.
char interruptedTemporary[4096];

void removeTemporaryAndDie(int signalNumber) {
    if (interruptedTemporary[0] != '\0') {
        ::unlink(interruptedTemporary);
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void watchInterrupts(const std::string& temporary) {
    if (temporary.size() >= sizeof interruptedTemporary) {
        return;
    }
    std::memcpy(interruptedTemporary, temporary.c_str(), temporary.size() + 1);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(signalNumber, removeTemporaryAndDie);
    }
}

void stopWatchingInterrupts() { interruptedTemporary[0] = '\0'; }

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside the target; a name near the system's limit is left out rather than made too long.
std::string temporaryPattern(const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    constexpr std::size_t longestKeptName = 200;
    return directoryOf(target) + "/." + (name.size() <= longestKeptName ? name : "") + ".kaspot-XXXXXX";
}

// Files are created 0600 by mkstemp; the finished output gets the permissions a plain creation would give.
void applyUsualPermissions(int descriptor) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw HostError(exitOutputFailed, "cannot write " + target_ + ": it is a directory");
    }
    std::string pattern = temporaryPattern(target_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) {
        fail("cannot write " + target_, errno);
    }
    temporary_ = name.data();
    watchInterrupts(temporary_);
    applyUsualPermissions(descriptor);
    file_ = ::fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        int error = errno;
        ::close(descriptor);
        ::unlink(temporary_.c_str());
        stopWatchingInterrupts();
        fail("cannot write " + target_, error);
    }
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
    stopWatchingInterrupts();
}

void OutputFile::commit() {
    bool written = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    int error = errno;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        fail("cannot write " + target_, written ? errno : error);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail("cannot put " + target_ + " in place", errno);
    }
    committed_ = true;
}

void OutputFile::fail(const std::string& what, int error) const {
    throw HostError(exitOutputFailed, what + ": " + std::strerror(error));
}

}  // namespace kaspot
