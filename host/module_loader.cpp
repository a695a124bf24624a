// Loading the module with the system loader and checking that it is a KA image file reader.
#include "host/module_loader.h"

#include <cstring>
#include <utility>

#include "host/host_system.h"

namespace kaspotrd::host {

namespace {

// Loads a module and lets it through only if it exports both entry points and names itself as the
// reader kind. The library handle then belongs to a LoadedModule, which makes analyzers through
// the stored function pointer and unloads the library at its end. That pointer, like the analyzers
// made through it, is good only while the LoadedModule lives.
template <typename Function>
Function lookUp(void* library, const char* name) {
    return reinterpret_cast<Function>(system::findFunction(library, name));
}

}  // namespace

std::unique_ptr<LoadedModule> LoadedModule::load(const std::string& path, Failure& failure) {
    std::string error;
    void* handle = system::loadLibrary(path, error);
    if (handle == nullptr) {
        failure = {Status::moduleUnusable, "cannot load module " + path + ": " + error};
        return nullptr;
    }
    auto identifyExport = lookUp<KaModuleIdentifyFunction>(handle, kaModuleIdentifyExport);
    auto newAnalyzerExport = lookUp<KaNewFileAnalyzerFunction>(handle, kaNewFileAnalyzerExport);
    // A missing identify export leaves kind null, so the one test below covers both that and a
    // module that answers null.
    const char* kind = identifyExport != nullptr ? identifyExport(kaModuleKindReader) : nullptr;
    if (newAnalyzerExport == nullptr || kind == nullptr || std::strcmp(kind, kaReaderModuleKindText) != 0) {
        // The text behind kind may lie in the library, so it is compared before the unload, and
        // the message uses the host's own constant.
        system::unloadLibrary(handle);
        failure = {Status::moduleUnusable, "module " + path + " is not a " + kaReaderModuleKindText + " module"};
        return nullptr;
    }
    return std::unique_ptr<LoadedModule>(new LoadedModule(path, handle, identifyExport, newAnalyzerExport));
}

LoadedModule::LoadedModule(std::string path, void* handle, KaModuleIdentifyFunction identify,
                           KaNewFileAnalyzerFunction newAnalyzer)
    : path_(std::move(path)), handle_(handle), identify_(identify), newAnalyzer_(newAnalyzer) {}

LoadedModule::~LoadedModule() { system::unloadLibrary(handle_); }

AnalyzerPointer LoadedModule::newAnalyzer(Failure& failure) const {
    AnalyzerPointer analyzer(newAnalyzer_());
    if (!analyzer) {
        failure = {Status::moduleUnusable, "module " + path_ + " made no analyzer"};
    }
    return analyzer;
}

// The order of candidates is their priority; an existing file is taken even if it later fails to
// load.
std::string firstExistingFile(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        if (system::fileExists(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace kaspotrd::host
