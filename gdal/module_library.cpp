// The GeoSPOT module as the driver uses it.
#include "module_library.h"

#include <cpl_conv.h>
#include <dlfcn.h>

#include <memory>
#include <mutex>

#include "host/host_system.h"

namespace kaspotrd::gdal {

namespace {

// The directory of the file this code was loaded from: the plug-in's own directory.
std::string pluginDirectory() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&findModulePath), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    return host::system::directoryOf(info.dli_fname);
}

}  // namespace

std::string findModulePath() {
    // A configuration option: set in the environment, on GDAL's command line (--config) or in QGIS's settings.
    for (const char* option : {"GEOSPOT_MODULE", "KASPOT_MODULE"}) {
        const char* named = CPLGetConfigOption(option, nullptr);
        if (named != nullptr && *named != '\0') {
            return named;
        }
    }
    // Beside the plug-in, then in the build tree's layout (the plug-in one folder below the module), then where
    // the module is installed.
    std::string directory = pluginDirectory();
    const std::string moduleFile = host::system::moduleFileName;
    std::string found = host::firstExistingFile({directory + "/" + moduleFile, directory + "/../" + moduleFile});
    return !found.empty() ? found : directory + "/" + KASPOTRD_PLUGIN_TO_MODULE + "/" + moduleFile;
}

const host::LoadedModule* processModule(host::Failure& failure) {
    static std::once_flag once;
    static const host::LoadedModule* loaded = nullptr;
    static host::Failure loadFailure;
    std::call_once(once, [] {
        // Kept to the process's end, never unloaded.
        loaded = host::LoadedModule::load(findModulePath(), loadFailure).release();
    });
    failure = loadFailure;
    return loaded;
}

}  // namespace kaspotrd::gdal
