// kaspot's exit codes and the error that carries one to main, where it becomes one line on standard error; in
// the lowest room, since every room above it may end with one.
#ifndef KASPOT_SYSTEM_EXIT_ERROR_H
#define KASPOT_SYSTEM_EXIT_ERROR_H

#include <stdexcept>
#include <string>

namespace kaspot {

// A new code gets its meaning in exitCodeMeanings, below.
enum ExitCode : int {
    exitSuccess = 0,
    exitUnexpected = 1,
    exitUsage = 2,
    exitModule = 3,
    exitImageMissing = 4,
    exitNotRecognised = 5,
    exitOpenRefused = 6,
    exitUnsupported = 7,
    exitRowNotDelivered = 8,
    exitOutputFailed = 9,
    exitOutputIsInput = 10,
    exitSomeFailed = 11,
};

struct ExitCodeMeaning {
    ExitCode code;
    const char* meaning;  // one line, as kaspot --help and the manual page give it
};

// Every exit code in order, with its meaning: kaspot --help and the manual page list them from here.
inline constexpr ExitCodeMeaning exitCodeMeanings[] = {
    {exitSuccess, "success"},
    {exitUnexpected,
     "unexpected failure: out of memory, or an exception raised inside the module; for check: a warning or an error"},
    {exitUsage,
     "bad usage: unknown command or option, wrong arguments, an output kaspot cannot write (a terminal without "
     "--force)"},
    {exitModule, "the module was not found or loaded, or is not a KA Image File Reader"},
    {exitImageMissing, "the image does not exist, cannot be read or is not a regular file"},
    {exitNotRecognised, "the module does not recognise the file as a GeoSPOT image"},
    {exitOpenRefused, "the module made no reader, or the reader refused to open the image"},
    {exitUnsupported, "an image kaspot cannot write in the asked format"},
    {exitRowNotDelivered, "the reader did not deliver a row"},
    {exitOutputFailed, "the output cannot be created, written or put in place, or a pipe closed before its end"},
    {exitOutputIsInput, "the output path names the image or one of its side files"},
    {exitSomeFailed, "several images: some were not converted, described or checked, each named on standard error"},
};

constexpr bool meaningsInOrder() {
    int expected = 0;
    for (const ExitCodeMeaning& entry : exitCodeMeanings) {
        if (entry.code != expected++) {
            return false;
        }
    }
    return true;
}
static_assert(meaningsInOrder(), "every exit code has its meaning, in order");

// A failure that ends kaspot (or one image of a batch) with its exit code and its message.
class ExitError : public std::runtime_error {
public:
    ExitError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

// A write to standard output that failed, in the one wording every command gives; reason is the system's.
inline ExitError standardOutputFailure(const std::string& reason) {
    return ExitError(exitOutputFailed, "cannot write to standard output: " + reason);
}

}  // namespace kaspot

#endif  // KASPOT_SYSTEM_EXIT_ERROR_H
