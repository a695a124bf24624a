// The colour table a host reads, and the grey ramp.
#include "host/palette.h"

#include <cstdint>

namespace kaspotrd::host {

Palette greyRamp() {
    Palette palette{};
    for (std::uint32_t index = 0; index < kaColorMapEntries; ++index) {
        auto grey = static_cast<std::uint8_t>(index);
        // The fourth member is 255 in each entry, and isGreyRamp leaves it out of its comparison.
        palette[index] = KaColorEntry{grey, grey, grey, 255};
    }
    return palette;
}

// A table that differs from the ramp only in the fourth member still counts as grey; the first
// differing colour ends the search.
bool isGreyRamp(const Palette& palette) {
    static const Palette ramp = greyRamp();
    for (std::uint32_t index = 0; index < kaColorMapEntries; ++index) {
        const KaColorEntry& entry = palette[index];
        if (entry.red != ramp[index].red || entry.green != ramp[index].green || entry.blue != ramp[index].blue) {
            return false;
        }
    }
    return true;
}

}  // namespace kaspotrd::host
