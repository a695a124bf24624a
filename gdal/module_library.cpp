// The GeoSPOT module as the driver uses it.
#include "module_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kaspotrd::gdal {

namespace {

constexpr const char moduleFileName[] = "kaspotrd80.so";

// The directory of the file this code was loaded from: the plug-in's own directory.
std::string pluginDirectory() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&findModulePath), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

std::string findModulePath() {
    const char* fromEnvironment = std::getenv("KASPOT_MODULE");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    // Beside the plug-in, then in the build tree's layout (the plug-in one folder below the module), then where
    // the module is installed.
    std::string directory = pluginDirectory();
    for (const std::string& candidate : {directory + "/" + moduleFileName, directory + "/../" + moduleFileName}) {
        if (fileExists(candidate)) {
            return candidate;
        }
    }
    return directory + "/" + KASPOTRD_PLUGIN_TO_MODULE + "/" + moduleFileName;
}

const ModuleLibrary* ModuleLibrary::instance(std::string& error) {
    static std::once_flag once;
    static std::unique_ptr<const ModuleLibrary> loaded;
    static std::string loadError;
    std::call_once(once, [] { loaded.reset(load(loadError)); });
    error = loadError;
    return loaded.get();
}

const ModuleLibrary* ModuleLibrary::load(std::string& error) {
    std::string modulePath = findModulePath();
    // A name without a slash would send the system loader searching its own path; a file is meant.
    std::string file = modulePath.find('/') == std::string::npos ? "./" + modulePath : modulePath;
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = "cannot load " + modulePath + ": " + (reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }
    auto identify = reinterpret_cast<KaModuleIdentifyFunction>(::dlsym(handle, kaModuleIdentifyExport));
    auto makeAnalyzer = reinterpret_cast<KaNewFileAnalyzerFunction>(::dlsym(handle, kaNewFileAnalyzerExport));
    const char* kind = identify != nullptr ? identify(kaModuleKindReader) : nullptr;
    if (makeAnalyzer == nullptr || kind == nullptr || std::strcmp(kind, kaReaderModuleKindText) != 0) {
        ::dlclose(handle);
        error = modulePath + " is not a " + kaReaderModuleKindText + " module";
        return nullptr;
    }
    // The system loader keeps the module from here on: it is never unloaded.
    return new ModuleLibrary(makeAnalyzer);
}

}  // namespace kaspotrd::gdal
