// Loading the module with the system loader and checking that it is a KA image file reader: the mechanism. Where
// to look is each host's own policy; it passes its places in order.
#ifndef KASPOTRD_HOST_MODULE_LOADER_H
#define KASPOTRD_HOST_MODULE_LOADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <kaspotrd80/interfaces.h>
#include "host/host_status.h"

namespace kaspotrd::host {

// The module's objects end through kaRelease, which hands their storage back to the module.
using AnalyzerPointer = std::unique_ptr<KaFileAnalyzer, KaReleaser>;
using ReaderPointer = std::unique_ptr<KaFileReader, KaReleaser>;

// A loaded module; unloaded when destroyed, so every object it made must be gone by then.
class LoadedModule {
public:
    // The module at path, loaded and checked; null, with Status::moduleUnusable, when it does not load, lacks an
    // export or is no image reader.
    static std::unique_ptr<LoadedModule> load(const std::string& path, Failure& failure);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    const std::string& path() const { return path_; }
    // moduleIdentify(kind), or null.
    const char* identify(std::int32_t kind) const { return identify_(kind); }
    // A new analyzer; null, with Status::moduleUnusable, when the module makes none.
    AnalyzerPointer newAnalyzer(Failure& failure) const;

private:
    LoadedModule(std::string path, void* handle, KaModuleIdentifyFunction identify,
                 KaNewFileAnalyzerFunction newAnalyzer);

    std::string path_;
    void* handle_;
    KaModuleIdentifyFunction identify_;
    KaNewFileAnalyzerFunction newAnalyzer_;
};

// The first of candidates that exists, or empty when none does.
std::string firstExistingFile(const std::vector<std::string>& candidates);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_MODULE_LOADER_H
