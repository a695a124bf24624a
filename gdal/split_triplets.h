// Splitting a row of red-green-blue triplets into three band rows, with a byte-shuffle variant chosen for the
// processor: the module delivers triplets, GDAL's callers mostly ask for one band after another.
#ifndef KASPOTRD_GDAL_SPLIT_TRIPLETS_H
#define KASPOTRD_GDAL_SPLIT_TRIPLETS_H

#include <cstddef>
#include <cstdint>

namespace kaspotrd::gdal {

// Writes first[i], second[i], third[i] = triplets[3i], triplets[3i + 1], triplets[3i + 2] for i below columns.
// The four rows do not overlap; no pointer needs any alignment.
using SplitFunction = void (*)(const std::uint8_t* triplets, std::uint8_t* first, std::uint8_t* second,
                               std::uint8_t* third, std::size_t columns);

// The portable loop, which every variant matches byte for byte.
void splitTripletsPortable(const std::uint8_t* triplets, std::uint8_t* first, std::uint8_t* second, std::uint8_t* third,
                           std::size_t columns);

// The fastest variant this processor runs, chosen on the first call.
SplitFunction bestSplitTriplets();

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_SPLIT_TRIPLETS_H
