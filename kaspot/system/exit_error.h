// kaspot's exit codes and the error that carries one to main, where it becomes one line on standard error; in
// the lowest room, since every room above it may end with one.
#ifndef KASPOT_SYSTEM_EXIT_ERROR_H
#define KASPOT_SYSTEM_EXIT_ERROR_H

#include <stdexcept>
#include <string>

namespace kaspot {

enum ExitCode : int {
    exitSuccess = 0,
    exitUnexpected = 1,       // out of memory, or an exception raised inside the module
    exitUsage = 2,            // bad command line
    exitModule = 3,           // module not found, not loadable, or not a KA image file reader
    exitImageMissing = 4,     // the image file does not exist or cannot be read
    exitNotRecognised = 5,    // the module does not recognise the file as a GeoSPOT image
    exitOpenRefused = 6,      // the module made no reader, or the reader's open refused the image
    exitUnsupported = 7,      // an image kaspot cannot write in the asked format
    exitRowNotDelivered = 8,  // the reader did not deliver a row
    exitOutputFailed = 9,     // the output cannot be created, written or put in place
    exitOutputIsInput = 10,   // the output path names the image or one of its side files
    exitSomeFailed = 11,      // several images: some were not converted or described (each named on stderr)
};

// A failure that ends kaspot (or one image of a batch) with its exit code and its message.
class ExitError : public std::runtime_error {
public:
    ExitError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

}  // namespace kaspot

#endif  // KASPOT_SYSTEM_EXIT_ERROR_H
