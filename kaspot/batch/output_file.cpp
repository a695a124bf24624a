// An output written beside its final place under a temporary name, and put in place only once complete.
#include "batch/output_file.h"

#include "cli/exit_codes.h"
#include "system/os.h"

namespace kaspot {

namespace {

// A hidden name beside the target; a name near the system's limit is left out rather than made too long.
std::string temporaryPrefix(const std::string& target) {
    std::size_t separator = os::lastSeparator(target);
    std::string directory =
        separator == std::string::npos ? std::string(".") + os::separator : target.substr(0, separator + 1);
    std::string name = separator == std::string::npos ? target : target.substr(separator + 1);
    constexpr std::size_t longestKeptName = 200;
    return directory + "." + (name.size() <= longestKeptName ? name : "") + ".kaspot-";
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (os::isDirectory(target_)) {
        throw HostError(exitOutputFailed, "cannot write " + target_ + ": it is a directory");
    }
    std::string error;
    file_ = os::createUniqueFile(temporaryPrefix(target_), temporary_, error);
    if (file_ == nullptr) {
        fail("cannot write " + target_, error);
    }
    interruptTicket_ = os::removeOnInterrupt(temporary_);
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!committed_) {
        os::removeFile(temporary_);
    }
    os::stopRemovingOnInterrupt(interruptTicket_);
}

void OutputFile::commit() {
    std::string error;
    bool written = os::flushToDisk(file_, error);
    bool closed = std::fclose(file_) == 0;
    if (written && !closed) {
        error = os::lastCError();
    }
    file_ = nullptr;
    if (!written || !closed) {
        fail("cannot write " + target_, error);
    }
    if (!os::replaceFile(temporary_, target_, error)) {
        fail("cannot put " + target_ + " in place", error);
    }
    committed_ = true;
}

void OutputFile::fail(const std::string& what, const std::string& reason) const {
    throw HostError(exitOutputFailed, what + ": " + reason);
}

}  // namespace kaspot
