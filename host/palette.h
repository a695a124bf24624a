// The colour table a host reads through tag 320, and the grey ramp the module lends in its place.
#ifndef KASPOTRD_HOST_PALETTE_H
#define KASPOTRD_HOST_PALETTE_H

#include <array>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::host {

using Palette = std::array<KaColorEntry, kaColorMapEntries>;

// The palette that maps each index to the grey of its own value, as the module lends it for a one-band image
// without a colour table file.
Palette greyRamp();
bool isGreyRamp(const Palette& palette);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_PALETTE_H
