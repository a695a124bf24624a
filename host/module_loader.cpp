// Finding the module, loading it with the system loader and checking that it is a KA image file reader.
#include "host/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/exit_codes.h"

#ifndef KASPOT_BIN_TO_LIB
#define KASPOT_BIN_TO_LIB "../lib"
#endif

namespace kaspot {

namespace {

// The system loader searches its own path for a name without a slash; a file name is meant here.
std::string asFilePath(const std::string& path) { return path.find('/') == std::string::npos ? "./" + path : path; }

std::string executableDirectory() {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return ".";
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

template <typename Function>
Function lookUp(void* handle, const char* name) {
    return reinterpret_cast<Function>(::dlsym(handle, name));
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
    std::string beside = directory + "/" + moduleFileName;
    std::string installed = directory + "/" KASPOT_BIN_TO_LIB "/" + moduleFileName;
    for (const std::string& candidate : {beside, installed}) {
        if (fileExists(candidate)) {
            return candidate;
        }
    }
    throw HostError(exitModule, std::string("no module found: looked for ") + beside + " and " + installed +
                                    " (use --module PATH or set KASPOT_MODULE)");
}

LoadedModule::LoadedModule(std::string path) : path_(std::move(path)) {
    handle_ = ::dlopen(asFilePath(path_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        throw HostError(exitModule, "cannot load module " + path_ + ": " + ::dlerror());
    }
    identify_ = lookUp<KaModuleIdentifyFunction>(handle_, "moduleIdentify");
    newAnalyzer_ = lookUp<KaNewFileAnalyzerFunction>(handle_, "newKaFileAnalyzer");
    const char* kind = identify_ != nullptr ? identify_(kaModuleKindReader) : nullptr;
    if (newAnalyzer_ == nullptr || kind == nullptr || std::strcmp(kind, readerModuleKind) != 0) {
        ::dlclose(handle_);
        throw HostError(exitModule, "module " + path_ + " is not a " + readerModuleKind + " module");
    }
}

LoadedModule::~LoadedModule() { ::dlclose(handle_); }

AnalyzerPointer LoadedModule::newAnalyzer() const {
    AnalyzerPointer analyzer(newAnalyzer_());
    if (!analyzer) {
        throw HostError(exitModule, "module " + path_ + " made no analyzer");
    }
    return analyzer;
}

}  // namespace kaspot
