// Fuzzes the world file reader: whatever the text, it reads only its bytes, an uncertain reading says why and
// gives no place, and a place it gives has a pixel of some width and some height.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kaspotrd_rules/world_file.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "world_file fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;  // a side file is read up to 1 MiB
    }
    // The input's own bytes, without a zero after them: the reader must stop at the length.
    const kaspotrd::rules::WorldFile world = kaspotrd::rules::readWorldFile(reinterpret_cast<const char*>(data), size);
    if (world.certain != world.why.empty()) {
        fault("a reading says why where it is certain, or nothing where it is not");
    }
    if (!world.certain && world.geoTransform) {
        fault("an uncertain reading gives a place");
    }
    if (world.geoTransform) {
        const kaspotrd::rules::GeoTransform& t = *world.geoTransform;
        if ((t[1] == 0.0 && t[2] == 0.0) || (t[4] == 0.0 && t[5] == 0.0)) {
            fault("a place whose pixel has no width or no height");
        }
    }
    return 0;
}
