// The letters that end kaspot's temporary names.
#include "system/fresh_suffix.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace kaspot::os {

// Six letters cannot tell all 32-bit seeds apart, so names may repeat; createUniqueFile therefore
// tries again on EEXIST.
std::string freshSuffix() {
    static const std::uint32_t processSeed =
        std::random_device{}() ^
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Atomic, so that threads asking at once take different counts; processSeed stays the same
    // after the first call.
    static std::atomic<std::uint32_t> counter{0};
    std::uint32_t seed = processSeed * 2654435761u ^ (counter++ * 40503u);
    std::string suffix;
    for (std::size_t i = 0; i < freshSuffixLength; ++i) {
        // A seed of 27 leaves 1, giving 'b'.
        suffix += static_cast<char>('a' + seed % 26);
        seed = seed / 26 + 0x9e3779b9u * static_cast<std::uint32_t>(i + 1);
    }
    return suffix;
}

}  // namespace kaspot::os
