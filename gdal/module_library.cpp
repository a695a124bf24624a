// The GeoSPOT module as the driver uses it.
#include "module_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "exit_codes.h"
#include "host_platform.h"

namespace kaspotrd::gdal {

namespace {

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

const kaspot::LoadedModule* processModule(std::string& error) {
    static std::once_flag once;
    static const kaspot::LoadedModule* loaded = nullptr;
    static std::string loadError;
    std::call_once(once, [] {
        try {
            loaded = new kaspot::LoadedModule(findModulePath());  // kept to the process's end, never unloaded
        } catch (const kaspot::HostError& failure) {
            loadError = failure.what();
        }
    });
    error = loadError;
    return loaded;
}

}  // namespace

std::string findModulePath() {
    const char* fromEnvironment = std::getenv("KASPOT_MODULE");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    // Beside the plug-in, then in the build tree's layout (the plug-in one folder below the module), then where
    // the module is installed.
    std::string directory = pluginDirectory();
    const std::string moduleFile = kaspot::platform::moduleFileName;
    for (const std::string& candidate : {directory + "/" + moduleFile, directory + "/../" + moduleFile}) {
        if (kaspot::platform::fileExists(candidate)) {
            return candidate;
        }
    }
    return directory + "/" + KASPOTRD_PLUGIN_TO_MODULE + "/" + moduleFile;
}

AnalyzerPointer newAnalyzer(std::string& error) {
    const kaspot::LoadedModule* module = processModule(error);
    if (module == nullptr) {
        return nullptr;
    }
    try {
        return module->newAnalyzer();
    } catch (const kaspot::HostError& failure) {
        error = failure.what();
        return nullptr;
    }
}

}  // namespace kaspotrd::gdal
