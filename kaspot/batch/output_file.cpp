// An output written beside its final place without a name or under a temporary one, and put in place only once
// complete.
#include "batch/output_file.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/printable_text.h"
#include "system/exit_error.h"
#include "system/fresh_suffix.h"

namespace kaspot {

namespace {

constexpr const char* temporaryMark = ".kaspot-";

// The folder of target with its trailing separator, as the names in it are joined to it.
std::string folderOf(const std::string& target) {
    std::size_t separator = os::lastSeparator(target);
    return separator == std::string::npos ? std::string(".") + os::separator : target.substr(0, separator + 1);
}

// A hidden name beside the target; a name near the system's limit is left out rather than made too long.
std::string temporaryPrefix(const std::string& target) {
    std::size_t separator = os::lastSeparator(target);
    std::string name = separator == std::string::npos ? target : target.substr(separator + 1);
    constexpr std::size_t longestKeptName = 200;
    return folderOf(target) + "." + (name.size() <= longestKeptName ? name : "") + temporaryMark;
}

// ".NAME.kaspot-XXXXXX", the names temporaryPrefix and createUniqueFile make.
bool isTemporaryName(const std::string& name) {
    std::size_t mark = name.rfind(temporaryMark);
    return !name.empty() && name[0] == '.' && mark != std::string::npos &&
           name.size() == mark + std::char_traits<char>::length(temporaryMark) + os::freshSuffixLength;
}

// The warning for names of kaspot's temporaries whose files it cannot prove its own: the first few named.
std::string unprovenWarning(const std::string& directory, const std::vector<std::string>& names) {
    constexpr std::size_t namesShown = 10;
    std::string shown;
    for (std::size_t at = 0; at < names.size() && at < namesShown; ++at) {
        shown += (at == 0 ? "" : ", ") + names[at];
    }
    if (names.size() > namesShown) {
        shown += " and " + std::to_string(names.size() - namesShown) + " more";
    }
    return "kaspot: warning: left in place in " + directory +
           ", named as kaspot's temporaries but not known to be: " + shown;
}

// The temporaries an earlier, killed kaspot left in directory (with its trailing separator), once per directory
// and run, whichever thread's output comes first; what kaspot cannot prove its own it names in one warning.
void removeLeftOversOnce(const std::string& directory) {
    static std::mutex guard;
    static std::set<std::string> cleaned;
    std::lock_guard<std::mutex> lock(guard);
    if (!cleaned.insert(os::comparableName(directory)).second) {
        return;
    }
    std::string unused;
    std::vector<std::string> unproven;
    for (const std::string& name : os::directoryEntries(directory, unused).value_or(std::vector<std::string>{})) {
        if (isTemporaryName(name) && os::removeIfLeftOver(directory + name) == os::LeftOver::unproven) {
            unproven.push_back(name);
        }
    }
    if (!unproven.empty()) {
        std::sort(unproven.begin(), unproven.end());
        std::string line = kaspotrd::host::printableText(unprovenWarning(directory, unproven)) + "\n";
        std::fputs(line.c_str(), stderr);
    }
}

}  // namespace

std::string existsAlreadyMessage(const std::string& output) {
    return output + " exists already (--overwrite replaces it)";
}

OutputFile::OutputFile(std::string target, os::Placing placing)
    : target_(std::move(target)), placing_(placing), prefix_(temporaryPrefix(target_)) {
    if (os::isDirectory(target_)) {
        throw ExitError(exitOutputFailed, "cannot write " + target_ + ": it is a directory");
    }
    removeLeftOversOnce(folderOf(target_));
    file_ = os::createUnnamedFile(folderOf(target_));
    if (file_ != nullptr) {
        return;
    }
    std::string error;
    file_ = os::createUniqueFile(prefix_, temporary_, interruptTicket_, error);
    if (file_ == nullptr) {
        fail("cannot write " + target_, error);
    }
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!committed_ && !temporary_.empty()) {
        os::removeFile(temporary_);
    }
    os::stopRemovingOnInterrupt(interruptTicket_);
}

void OutputFile::commit() {
    std::string error;
    if (!os::flushToDisk(file_, error)) {
        fail("cannot write " + target_, error);
    }
    os::Placed placed = place(error);
    if (placed != os::Placed::done) {
        // A commit that fails leaves nothing behind, whenever the output itself is ended.
        discardTemporary();
    }
    if (placed == os::Placed::nameExists && placing_ == os::Placing::refuseExisting) {
        throw ExitError(exitOutputFailed, existsAlreadyMessage(target_));
    }
    if (placed != os::Placed::done) {
        fail("cannot put " + target_ + " in place", error);
    }
    committed_ = true;
    flushAndClose();
}

os::Placed OutputFile::place(std::string& error) {
    if (temporary_.empty()) {
        return os::nameUnnamedFile(file_, target_, prefix_, placing_, error);
    }
    return os::moveTemporary(file_, temporary_, target_, placing_, error);
}

void OutputFile::discardTemporary() {
    if (!temporary_.empty()) {
        os::removeFile(temporary_);
        temporary_.clear();
    }
}

void OutputFile::flushAndClose() {
    if (file_ == nullptr) {
        return;
    }
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
        fail("cannot write " + target_, os::lastCError());
    }
}

void OutputFile::fail(const std::string& what, const std::string& reason) const {
    throw ExitError(exitOutputFailed, what + ": " + reason);
}

}  // namespace kaspot
