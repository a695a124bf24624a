// Interleaving three band rows into red-green-blue triplets, with vector variants chosen for the processor.
#ifndef KASPOTRD_READER_INTERLEAVE_H
#define KASPOTRD_READER_INTERLEAVE_H

#include <cstddef>
#include <cstdint>

namespace kaspotrd {

// Writes out[3i], out[3i + 1], out[3i + 2] = red[i], green[i], blue[i] for i below columns. out holds 3 × columns
// bytes and overlaps none of the inputs; no pointer needs any alignment.
using InterleaveFunction = void (*)(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                                    std::uint8_t* out, std::size_t columns);

// One implementation of the interleave; all give the same bytes.
struct InterleaveVariant {
    const char* name;
    InterleaveFunction function;
    bool (*supported)();  // whether this processor can run it
};

// Every variant this build has, the portable one first and the fastest last.
extern const InterleaveVariant interleaveVariants[];
extern const std::size_t interleaveVariantCount;

// The fastest variant this processor supports, chosen on the first call.
InterleaveFunction bestInterleave();

}  // namespace kaspotrd

#endif  // KASPOTRD_READER_INTERLEAVE_H
