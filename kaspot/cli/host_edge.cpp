// Where kaspot meets the host library.
#include "cli/host_edge.h"

#include <cstdlib>

#include "system/exit_error.h"
#include "system/os.h"

#ifndef KASPOT_BIN_TO_LIB
// The way from the executable's directory to the library directory, used unless the build defines
// another. It is joined to that directory, so an installed tree can be moved as a whole.
#define KASPOT_BIN_TO_LIB "../lib"
#endif

namespace kaspot {

// openRefused leaves the switch for the last return, which also serves a status outside the listed
// ones.
int exitCodeFor(host::Status status) {
    switch (status) {
        case host::Status::ok:
            return exitSuccess;
        case host::Status::moduleUnusable:
            return exitModule;
        case host::Status::imageUnreadable:
            return exitImageMissing;
        case host::Status::notRecognised:
            return exitNotRecognised;
        case host::Status::openRefused:
            break;
    }
    return exitOpenRefused;
}

void raise(const host::Failure& failure) {
    throw ExitError(static_cast<ExitCode>(exitCodeFor(failure.status)), failure.message);
}

// A path from the option or the environment is returned without a look at the disk. A wrong one
// therefore fails when it is loaded, and does not quietly give way to another module.
std::string findModule(const std::string& explicitPath) {
    if (!explicitPath.empty()) {
        return explicitPath;
    }
    const char* fromEnvironment = std::getenv("KASPOT_MODULE");
    // A variable that is set but empty counts as not set.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    std::string directory = kaspotrd::host::system::directoryOf(os::executablePath());
    const std::string separator(1, os::separator);
    std::string beside = directory + separator + kaspotrd::host::system::moduleFileName;
    std::string installed =
        directory + separator + KASPOT_BIN_TO_LIB + separator + kaspotrd::host::system::moduleFileName;
    std::string found = host::firstExistingFile({beside, installed});
    if (found.empty()) {
        throw ExitError(exitModule, "no module found: looked for " + beside + " and " + installed +
                                        " (use --module PATH or set KASPOT_MODULE)");
    }
    return found;
}

std::unique_ptr<host::LoadedModule> loadModule(const std::string& explicitPath) {
    host::Failure failure;
    // findModule throws by itself when it finds nothing, so failure describes only a module that
    // was found or named and could not be loaded.
    std::unique_ptr<host::LoadedModule> module = host::LoadedModule::load(findModule(explicitPath), failure);
    if (!module) {
        raise(failure);
    }
    return module;
}

host::AnalyzerPointer newAnalyzer(const host::LoadedModule& module) {
    host::Failure failure;
    host::AnalyzerPointer analyzer = module.newAnalyzer(failure);
    if (!analyzer) {
        raise(failure);
    }
    return analyzer;
}

std::unique_ptr<host::OpenedImage> openImage(const host::LoadedModule& module, const std::string& path) {
    host::Failure failure;
    std::unique_ptr<host::OpenedImage> image = host::OpenedImage::recognise(module, path, failure);
    // Both steps report through the same failure, and the reader is opened only once the image is
    // recognised. When raise throws, the unique_ptr releases an image whose reader did not open.
    if (!image || !image->openReader(failure)) {
        raise(failure);
    }
    return image;
}

}  // namespace kaspot
