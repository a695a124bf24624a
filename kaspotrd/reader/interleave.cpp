// Interleaving three band rows into triplets: a portable loop, and byte shuffles on x86 processors that have them.
//
// The vector variants are compiled for their instruction set function by function, so the module as a whole
// still runs on any processor of its target; the choice is made once, at run time.
#include "reader/interleave.h"

#include <array>

#if (defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__))
#define KASPOTRD_X86_SHUFFLES 1
#include <immintrin.h>
#endif

namespace kaspotrd {

namespace {

void interleavePortable(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, std::uint8_t* out,
                        std::size_t columns) {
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

// The helpers are always inlined into the variant of their own instruction set, so no vector ever passes
// between functions compiled for different ones.
#define KASPOTRD_SSSE3_HELPER __attribute__((target("ssse3"), always_inline)) inline
#define KASPOTRD_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

KASPOTRD_SSSE3_HELPER __m128i loadMask(int band, int block) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bandMasks[band][block].data()));
}

// The masks of one output block, for the three bands.
struct BlockMasks128 {
    __m128i red, green, blue;
};

KASPOTRD_SSSE3_HELPER BlockMasks128 blockMasks128(int block) {
    return {loadMask(0, block), loadMask(1, block), loadMask(2, block)};
}

KASPOTRD_SSSE3_HELPER __m128i shuffleBlock(__m128i r, __m128i g, __m128i b, const BlockMasks128& masks) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, masks.red), _mm_shuffle_epi8(g, masks.green)),
                        _mm_shuffle_epi8(b, masks.blue));
}

__attribute__((target("ssse3"))) void interleaveSsse3(const std::uint8_t* red, const std::uint8_t* green,
                                                      const std::uint8_t* blue, std::uint8_t* out,
                                                      std::size_t columns) {
    const BlockMasks128 first = blockMasks128(0), second = blockMasks128(1), third = blockMasks128(2);
    std::size_t column = 0;
    for (; columns - column >= 16; column += 16) {
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + column));
        __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + column));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + column));
        __m128i* target = reinterpret_cast<__m128i*>(out + 3 * column);
        _mm_storeu_si128(target, shuffleBlock(r, g, b, first));
        _mm_storeu_si128(target + 1, shuffleBlock(r, g, b, second));
        _mm_storeu_si128(target + 2, shuffleBlock(r, g, b, third));
    }
    interleavePortable(red + column, green + column, blue + column, out + 3 * column, columns - column);
}

struct BlockMasks256 {
    __m256i red, green, blue;
};

KASPOTRD_AVX2_HELPER BlockMasks256 blockMasks256(int block) {
    return {_mm256_broadcastsi128_si256(loadMask(0, block)), _mm256_broadcastsi128_si256(loadMask(1, block)),
            _mm256_broadcastsi128_si256(loadMask(2, block))};
}

KASPOTRD_AVX2_HELPER __m256i shuffleBlockPair(__m256i r, __m256i g, __m256i b, const BlockMasks256& masks) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, masks.red), _mm256_shuffle_epi8(g, masks.green)),
                           _mm256_shuffle_epi8(b, masks.blue));
}

// The 256-bit shuffle works within each 128-bit half: the low halves interleave pixels 0-15 into output blocks
// A0 A1 A2, the high halves pixels 16-31 into B0 B1 B2. The three results [A0 B0] [A1 B1] [A2 B2] are then
// regrouped into the output order [A0 A1] [A2 B0] [B1 B2].
__attribute__((target("avx2"))) void interleaveAvx2(const std::uint8_t* red, const std::uint8_t* green,
                                                    const std::uint8_t* blue, std::uint8_t* out, std::size_t columns) {
    const BlockMasks256 first = blockMasks256(0), second = blockMasks256(1), third = blockMasks256(2);
    std::size_t column = 0;
    for (; columns - column >= 32; column += 32) {
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(red + column));
        __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(green + column));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blue + column));
        __m256i a0b0 = shuffleBlockPair(r, g, b, first);
        __m256i a1b1 = shuffleBlockPair(r, g, b, second);
        __m256i a2b2 = shuffleBlockPair(r, g, b, third);
        __m256i* target = reinterpret_cast<__m256i*>(out + 3 * column);
        _mm256_storeu_si256(target, _mm256_permute2x128_si256(a0b0, a1b1, 0x20));
        _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(a2b2, a0b0, 0x30));
        _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(a1b1, a2b2, 0x31));
    }
    interleaveSsse3(red + column, green + column, blue + column, out + 3 * column, columns - column);
}

#undef KASPOTRD_SSSE3_HELPER
#undef KASPOTRD_AVX2_HELPER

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
