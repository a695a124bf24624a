// Finding the module, loading it with the system loader and checking that it is a KA image file reader.
#include "module_loader.h"

#include <cstdlib>
#include <cstring>

#include "exit_codes.h"

#ifndef KASPOT_BIN_TO_LIB
#define KASPOT_BIN_TO_LIB "../lib"
#endif

namespace kaspot {

namespace {

std::string executableDirectory() {
    std::string path = platform::executablePath();
    std::size_t separator = platform::lastSeparator(path);
    return separator == std::string::npos ? "." : path.substr(0, separator == 0 ? 1 : separator);
}

template <typename Function>
Function lookUp(void* library, const char* name) {
    return reinterpret_cast<Function>(platform::findFunction(library, name));
}

}  // namespace

std::string findModule(const std::string& explicitPath) {
    if (!explicitPath.empty()) {
        return explicitPath;
    }
    const char* fromEnvironment = std::getenv("KASPOT_MODULE");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    std::string directory = executableDirectory();
    const char separator[] = {platform::separator, '\0'};
    std::string beside = directory + separator + platform::moduleFileName;
    std::string installed = directory + separator + KASPOT_BIN_TO_LIB + separator + platform::moduleFileName;
    for (const std::string& candidate : {beside, installed}) {
        if (platform::fileExists(candidate)) {
            return candidate;
        }
    }
    throw HostError(exitModule, std::string("no module found: looked for ") + beside + " and " + installed +
                                    " (use --module PATH or set KASPOT_MODULE)");
}

LoadedModule::LoadedModule(std::string path) : path_(std::move(path)) {
    std::string error;
    handle_ = platform::loadLibrary(path_, error);
    if (handle_ == nullptr) {
        throw HostError(exitModule, "cannot load module " + path_ + ": " + error);
    }
    identify_ = lookUp<KaModuleIdentifyFunction>(handle_, kaModuleIdentifyExport);
    newAnalyzer_ = lookUp<KaNewFileAnalyzerFunction>(handle_, kaNewFileAnalyzerExport);
    const char* kind = identify_ != nullptr ? identify_(kaModuleKindReader) : nullptr;
    if (newAnalyzer_ == nullptr || kind == nullptr || std::strcmp(kind, kaReaderModuleKindText) != 0) {
        platform::unloadLibrary(handle_);
        throw HostError(exitModule, "module " + path_ + " is not a " + kaReaderModuleKindText + " module");
    }
}

LoadedModule::~LoadedModule() { platform::unloadLibrary(handle_); }

AnalyzerPointer LoadedModule::newAnalyzer() const {
    AnalyzerPointer analyzer(newAnalyzer_());
    if (!analyzer) {
        throw HostError(exitModule, "module " + path_ + " made no analyzer");
    }
    return analyzer;
}

}  // namespace kaspot
