// The module's two exports: what kind of module this is, and a new format analyzer.
#include <cstdint>
#include <new>

#include <kaspotrd80/interfaces.h>
#include "front/geospot_analyzer.h"
#include "platform/module_state.h"

#if defined(_WIN32)
#define KASPOTRD_EXPORT __declspec(dllexport)
#else
#define KASPOTRD_EXPORT __attribute__((visibility("default")))
#endif

// Answers the host's two entry calls, each holding a ModuleStateGuard until it returns. One maps a
// module kind to its text, or null for a kind not listed; the other makes a new analyzer.
extern "C" KASPOTRD_EXPORT const char* moduleIdentify(std::int32_t kind) {
    kaspotrd::platform::ModuleStateGuard state;
    switch (kind) {
        case kaModuleKindService:
            return "KA Image File Service";
        case kaModuleKindReader:
            return kaReaderModuleKindText;
        default:
            return nullptr;
    }
}

extern "C" KASPOTRD_EXPORT KaFileAnalyzer* newKaFileAnalyzer() {
    kaspotrd::platform::ModuleStateGuard state;
    // When the analyzer's storage cannot be allocated, nothrow makes the answer null instead of
    // throwing std::bad_alloc.
    return new (std::nothrow) kaspotrd::GeoSpotAnalyzer();
}
