// Splitting triplets into band rows: a portable loop, and byte shuffles on x86 processors that have them.
//
// The shuffle variant is compiled for its instruction set alone, so the plug-in still runs on any processor of
// its target; the choice is made once, at run time.
#include "split_triplets.h"

#include <array>

#if (defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__))
#define KASPOTRD_GDAL_X86_SHUFFLES 1
#include <immintrin.h>
#endif

namespace kaspotrd::gdal {

void splitTripletsPortable(const std::uint8_t* triplets, std::uint8_t* first, std::uint8_t* second, std::uint8_t* third,
                           std::size_t columns) {
    for (std::size_t column = 0; column < columns; ++column) {
        first[column] = triplets[3 * column];
        second[column] = triplets[3 * column + 1];
        third[column] = triplets[3 * column + 2];
    }
}

namespace {

#if KASPOTRD_GDAL_X86_SHUFFLES

// Sixteen pixels come in three blocks of 16 bytes. For band b and input block k, the mask picks, for each of
// the band's sixteen samples, its byte in that block, or zero (0x80) where the sample lies in another block.
using ShuffleMask = std::array<std::int8_t, 16>;
using BandMasks = std::array<std::array<ShuffleMask, 3>, 3>;  // [band][input block]

constexpr BandMasks makeBandMasks() {
    BandMasks masks{};
    for (int band = 0; band < 3; ++band) {
        for (int block = 0; block < 3; ++block) {
            for (int sample = 0; sample < 16; ++sample) {
                int position = 3 * sample + band;
                masks[band][block][sample] = static_cast<std::int8_t>(position / 16 == block ? position % 16 : -128);
            }
        }
    }
    return masks;
}

constexpr BandMasks bandMasks = makeBandMasks();

// Always inlined into the variant of its own instruction set, so that no vector passes between functions
// compiled for different ones.
__attribute__((target("ssse3"), always_inline)) inline __m128i gatherBand(__m128i a, __m128i b, __m128i c, int band) {
    const auto* masks = reinterpret_cast<const __m128i*>(bandMasks[band].data());
    return _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(a, _mm_loadu_si128(masks)), _mm_shuffle_epi8(b, _mm_loadu_si128(masks + 1))),
        _mm_shuffle_epi8(c, _mm_loadu_si128(masks + 2)));
}

__attribute__((target("ssse3"))) void splitTripletsSsse3(const std::uint8_t* triplets, std::uint8_t* first,
                                                         std::uint8_t* second, std::uint8_t* third,
                                                         std::size_t columns) {
    std::size_t column = 0;
    for (; columns - column >= 16; column += 16) {
        const auto* source = reinterpret_cast<const __m128i*>(triplets + 3 * column);
        __m128i a = _mm_loadu_si128(source);
        __m128i b = _mm_loadu_si128(source + 1);
        __m128i c = _mm_loadu_si128(source + 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + column), gatherBand(a, b, c, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(second + column), gatherBand(a, b, c, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(third + column), gatherBand(a, b, c, 2));
    }
    splitTripletsPortable(triplets + 3 * column, first + column, second + column, third + column, columns - column);
}

SplitFunction chooseSplit() { return __builtin_cpu_supports("ssse3") ? splitTripletsSsse3 : splitTripletsPortable; }

#else

SplitFunction chooseSplit() { return splitTripletsPortable; }

#endif  // KASPOTRD_GDAL_X86_SHUFFLES

}  // namespace

SplitFunction bestSplitTriplets() {
    static const SplitFunction chosen = chooseSplit();
    return chosen;
}

}  // namespace kaspotrd::gdal
