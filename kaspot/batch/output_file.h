// An output written beside its final place, without a name or under a temporary one, and put in place only once
// complete.
#ifndef KASPOT_OUTPUT_FILE_H
#define KASPOT_OUTPUT_FILE_H

#include <cstdio>
#include <string>

#include "system/os.h"

namespace kaspot {

class OutputFile {
public:
    // Creates the file in target's directory: unnamed where the system allows, so that a killed kaspot leaves
    // nothing, else under a hidden temporary name (".NAME.kaspot-XXXXXX"). The first output in a directory
    // removes the temporaries earlier runs provably left there, and names in one warning on standard error those
    // of such a name that it cannot prove its own. Throws ExitError(exitOutputFailed) when it cannot.
    explicit OutputFile(std::string target, os::Placing placing = os::Placing::replace);
    // Removes the temporary file unless commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* file() { return file_; }
    const std::string& target() const { return target_; }
    // Flushes, syncs and gives the file the target's name; throws ExitError(exitOutputFailed), saying the target
    // "exists already" when refusing to replace a file that stands there by then.
    void commit();

private:
    [[noreturn]] void fail(const std::string& what, const std::string& reason) const;
    void flushAndClose();
    // Removes the named temporary file, closed by then.
    void discardTemporary();
    os::Placed place(std::string& error);

    std::string target_;
    os::Placing placing_;
    std::string prefix_;     // of temporary names beside the target
    std::string temporary_;  // empty while the file has no name
    std::FILE* file_ = nullptr;
    bool committed_ = false;
    int interruptTicket_ = -1;
};

// The message for an output that is not written because a file stands under its name.
std::string existsAlreadyMessage(const std::string& output);

}  // namespace kaspot

#endif  // KASPOT_OUTPUT_FILE_H
