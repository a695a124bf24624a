// A loadable library with the module's two exports that is not an image reader: every host must refuse it.
#include <cstdint>

#include <kaspotrd80/interfaces.h>

#if defined(_WIN32)
#define FAKE_MODULE_EXPORT __declspec(dllexport)
#else
#define FAKE_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
FAKE_MODULE_EXPORT const char* moduleIdentify(std::int32_t) { return "KA Image File Service"; }
FAKE_MODULE_EXPORT KaFileAnalyzer* newKaFileAnalyzer() { return nullptr; }
}
