// A loadable library with the module's two exports that is not an image reader: kaspot must refuse it.
#include "kaspotrd/front/interfaces.h"

extern "C" {
__attribute__((visibility("default"))) const char* moduleIdentify(std::int32_t) { return "KA Image File Service"; }
__attribute__((visibility("default"))) KaFileAnalyzer* newKaFileAnalyzer() { return nullptr; }
}
