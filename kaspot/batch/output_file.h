// An output written beside its final place under a temporary name, and put in place only once complete.
#ifndef KASPOT_OUTPUT_FILE_H
#define KASPOT_OUTPUT_FILE_H

#include <cstdio>
#include <string>

namespace kaspot {

class OutputFile {
public:
    // Creates the temporary file in target's directory; throws HostError(exitOutputFailed) when it cannot.
    explicit OutputFile(std::string target);
    // Removes the temporary file unless commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* file() { return file_; }
    const std::string& target() const { return target_; }
    // Flushes, syncs and renames the temporary file to the target; throws HostError(exitOutputFailed).
    void commit();

private:
    [[noreturn]] void fail(const std::string& what, const std::string& reason) const;

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
    int interruptTicket_ = -1;
};

}  // namespace kaspot

#endif  // KASPOT_OUTPUT_FILE_H
