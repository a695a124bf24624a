// Interleaving three band rows into triplets: a portable loop, and byte shuffles on x86 processors that have them.
//
// The vector variants are compiled for their instruction set function by function, so the module as a whole
// still runs on any processor of its target; the choice is made once, at run time.
#include "kaspotrd/reader/interleave.h"

#include <array>

#if (defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__))
#define KASPOTRD_X86_SHUFFLES 1
#include <immintrin.h>
#endif

namespace kaspotrd {

namespace {

void interleavePortable(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                        std::uint8_t* out, std::size_t columns) {
    for (std::size_t column = 0; column < columns; ++column) {
        out[3 * column] = red[column];
        out[3 * column + 1] = green[column];
        out[3 * column + 2] = blue[column];
    }
}

bool alwaysSupported() { return true; }

#if KASPOTRD_X86_SHUFFLES

// Sixteen pixels make 48 output bytes, three blocks of 16. For output block k and band b, the shuffle mask
// picks, for each output byte, the band's sample that belongs there, or zero (0x80) where another band's goes.
using ShuffleMask = std::array<std::int8_t, 16>;
using BandMasks = std::array<std::array<ShuffleMask, 3>, 3>;  // [band][output block]

constexpr BandMasks makeBandMasks() {
    BandMasks masks{};
    for (int band = 0; band < 3; ++band) {
        for (int block = 0; block < 3; ++block) {
            for (int byte = 0; byte < 16; ++byte) {
                int position = 16 * block + byte;
                masks[band][block][byte] = static_cast<std::int8_t>(position % 3 == band ? position / 3 : -128);
            }
        }
    }
    return masks;
}

constexpr BandMasks bandMasks = makeBandMasks();

// The vector code stays within each function, with no vector arguments or results, so that no call between
// functions compiled for different instruction sets passes a vector.
#define KASPOTRD_LOAD_MASK(band, block) \
    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bandMasks[band][block].data()))

__attribute__((target("ssse3"))) void interleaveSsse3(const std::uint8_t* red, const std::uint8_t* green,
                                                      const std::uint8_t* blue, std::uint8_t* out,
                                                      std::size_t columns) {
    const __m128i masks[3][3] = {
        {KASPOTRD_LOAD_MASK(0, 0), KASPOTRD_LOAD_MASK(0, 1), KASPOTRD_LOAD_MASK(0, 2)},
        {KASPOTRD_LOAD_MASK(1, 0), KASPOTRD_LOAD_MASK(1, 1), KASPOTRD_LOAD_MASK(1, 2)},
        {KASPOTRD_LOAD_MASK(2, 0), KASPOTRD_LOAD_MASK(2, 1), KASPOTRD_LOAD_MASK(2, 2)},
    };
    std::size_t column = 0;
    for (; columns - column >= 16; column += 16) {
        const __m128i bands[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(red + column)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + column)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + column))};
        __m128i* target = reinterpret_cast<__m128i*>(out + 3 * column);
        for (int block = 0; block < 3; ++block) {
            __m128i triplets = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(bands[0], masks[0][block]),
                                                         _mm_shuffle_epi8(bands[1], masks[1][block])),
                                            _mm_shuffle_epi8(bands[2], masks[2][block]));
            _mm_storeu_si128(target + block, triplets);
        }
    }
    interleavePortable(red + column, green + column, blue + column, out + 3 * column, columns - column);
}

// The 256-bit shuffle works within each 128-bit half: the low halves interleave pixels 0-15 into output blocks
// A0 A1 A2, the high halves pixels 16-31 into B0 B1 B2. The three results [A0 B0] [A1 B1] [A2 B2] are then
// regrouped into the output order [A0 A1] [A2 B0] [B1 B2].
__attribute__((target("avx2"))) void interleaveAvx2(const std::uint8_t* red, const std::uint8_t* green,
                                                    const std::uint8_t* blue, std::uint8_t* out,
                                                    std::size_t columns) {
    __m256i masks[3][3];
    for (int band = 0; band < 3; ++band) {
        for (int block = 0; block < 3; ++block) {
            masks[band][block] = _mm256_broadcastsi128_si256(KASPOTRD_LOAD_MASK(band, block));
        }
    }
    std::size_t column = 0;
    for (; columns - column >= 32; column += 32) {
        const __m256i bands[3] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(red + column)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(green + column)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blue + column))};
        __m256i halves[3];
        for (int block = 0; block < 3; ++block) {
            halves[block] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(bands[0], masks[0][block]),
                                                            _mm256_shuffle_epi8(bands[1], masks[1][block])),
                                            _mm256_shuffle_epi8(bands[2], masks[2][block]));
        }
        __m256i* target = reinterpret_cast<__m256i*>(out + 3 * column);
        _mm256_storeu_si256(target, _mm256_permute2x128_si256(halves[0], halves[1], 0x20));
        _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(halves[2], halves[0], 0x30));
        _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(halves[1], halves[2], 0x31));
    }
    interleaveSsse3(red + column, green + column, blue + column, out + 3 * column, columns - column);
}

#undef KASPOTRD_LOAD_MASK

bool hasSsse3() { return __builtin_cpu_supports("ssse3"); }
bool hasAvx2() { return __builtin_cpu_supports("avx2"); }

#endif  // KASPOTRD_X86_SHUFFLES

InterleaveFunction chooseInterleave() {
    for (std::size_t i = interleaveVariantCount; i-- > 1;) {
        if (interleaveVariants[i].supported()) {
            return interleaveVariants[i].function;
        }
    }
    return interleavePortable;
}

}  // namespace

const InterleaveVariant interleaveVariants[] = {
    {"portable", interleavePortable, alwaysSupported},
#if KASPOTRD_X86_SHUFFLES
    {"ssse3", interleaveSsse3, hasSsse3},
    {"avx2", interleaveAvx2, hasAvx2},
#endif
};
const std::size_t interleaveVariantCount = sizeof(interleaveVariants) / sizeof(interleaveVariants[0]);

InterleaveFunction bestInterleave() {
    static const InterleaveFunction chosen = chooseInterleave();
    return chosen;
}

}  // namespace kaspotrd
