// Loads the module with the system loader, as a host does, and prints what it says of itself.
#include <dlfcn.h>

#include <cstdio>
#include <memory>

#include "kaspotrd/front/interfaces.h"

int main(int argc, char** argv) {
    // The default contains a slash, so dlopen takes it as a path; an argument without one is
    // searched for among the system's library directories.
    const char* path = argc > 1 ? argv[1] : "./kaspotrd80.so";
    // RTLD_NOW resolves every undefined symbol at once, so a missing one fails here with a message
    // instead of at a later call.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    auto identify = reinterpret_cast<KaModuleIdentifyFunction>(dlsym(module, "moduleIdentify"));
    auto newAnalyzer = reinterpret_cast<KaNewFileAnalyzerFunction>(dlsym(module, "newKaFileAnalyzer"));
    if (identify == nullptr || newAnalyzer == nullptr) {
        std::fprintf(stderr, "%s does not export moduleIdentify and newKaFileAnalyzer\n", path);
        return 1;
    }
    std::unique_ptr<KaFileAnalyzer> analyzer(newAnalyzer());
    if (!analyzer) {
        std::fprintf(stderr, "%s made no analyzer\n", path);
        return 1;
    }
    std::printf("module kind 0: %s\nmodule kind 1: %s\n", identify(0), identify(1));
    std::printf("format: %s\nvendor: %s\ntitle: %s\nextension: %s\nnotice: %s\n", analyzer->formatName(),
                analyzer->vendorName(), analyzer->formatTitle(), analyzer->fileExtensions()[0],
                analyzer->legalNotice());
    // The analyzer's code lives in the module, so it must be destroyed before dlclose may unmap
    // that code.
    analyzer.reset();
    dlclose(module);
    return 0;
}
