// Finding the module, loading it with the system loader and checking that it is a KA image file reader.
#ifndef KASPOT_MODULE_LOADER_H
#define KASPOT_MODULE_LOADER_H

#include <memory>
#include <string>

#include <kaspotrd80/interfaces.h>
#include "host_platform.h"

namespace kaspot {

// The module's objects end through kaRelease, which hands their storage back to the module.
using AnalyzerPointer = std::unique_ptr<KaFileAnalyzer, KaReleaser>;
using ReaderPointer = std::unique_ptr<KaFileReader, KaReleaser>;

// A loaded module; unloaded when destroyed, so every object it made must be gone by then.
class LoadedModule {
public:
    // Loads path; throws HostError(exitModule) when it does not load, lacks an export or is no image reader.
    explicit LoadedModule(std::string path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    const std::string& path() const { return path_; }
    // moduleIdentify(kind), or null.
    const char* identify(std::int32_t kind) const { return identify_(kind); }
    // A new analyzer; throws HostError(exitModule) when the module makes none.
    AnalyzerPointer newAnalyzer() const;

private:
    std::string path_;
    void* handle_ = nullptr;
    KaModuleIdentifyFunction identify_ = nullptr;
    KaNewFileAnalyzerFunction newAnalyzer_ = nullptr;
};

// The module to load: explicitPath when given, else $KASPOT_MODULE, else the module beside the kaspot
// executable, else the one in the installed library directory. Throws HostError(exitModule) when none is found.
std::string findModule(const std::string& explicitPath);

}  // namespace kaspot

#endif  // KASPOT_MODULE_LOADER_H
