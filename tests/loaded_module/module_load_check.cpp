// Loads the module with the system loader, as a host does, and prints what it says of itself.
#include <cstdio>
#include <memory>

#include <kaspotrd80/interfaces.h>
#include "support/shared_library.h"

// Loads the module named by the first argument, or a platform default, looks up its two exports
// and prints the names, extension and notice that the module and a new analyzer answer. A failed
// load, a missing export and a null analyzer each print their own message to stderr and return 1,
// so the strings are asked for once all three have succeeded.
int main(int argc, char** argv) {
#if defined(_WIN32)
    const char* path = argc > 1 ? argv[1] : "kaspotrd80.dll";
#else
    const char* path = argc > 1 ? argv[1] : "./kaspotrd80.so";
#endif
    kaspotrd::testing::SharedLibrary module(path);
    if (!module.isLoaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, module.error().c_str());
        return 1;
    }
    auto identify = module.function<KaModuleIdentifyFunction>(kaModuleIdentifyExport);
    auto newAnalyzer = module.function<KaNewFileAnalyzerFunction>(kaNewFileAnalyzerExport);
    if (identify == nullptr || newAnalyzer == nullptr) {
        std::fprintf(stderr, "%s does not export moduleIdentify and newKaFileAnalyzer\n", path);
        return 1;
    }
    // Declared after module, and locals are destroyed in reverse order, so the analyzer is
    // released before the library object goes.
    std::unique_ptr<KaFileAnalyzer, KaReleaser> analyzer(newAnalyzer());
    if (!analyzer) {
        std::fprintf(stderr, "%s made no analyzer\n", path);
        return 1;
    }
    std::printf("module kind 0: %s\nmodule kind 1: %s\n", identify(kaModuleKindService), identify(kaModuleKindReader));
    std::printf("format: %s\nvendor: %s\ntitle: %s\nextension: %s\nnotice: %s\n", analyzer->formatName(),
                analyzer->vendorName(), analyzer->formatTitle(), analyzer->fileExtensions()[0],
                analyzer->legalNotice());
    return 0;
}
