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

// Sixteen pixels make 48 output bytes, three blocks of 16, and byte p of block k belongs to band (k + p) % 3.
using ByteMask = std::array<std::int8_t, 16>;

// The SSSE3 variant shuffles each band into each block: for output block k and band b, the mask picks, for each
// output byte, the band's sample that belongs there, or zero (0x80) where another band's goes.
constexpr std::array<std::array<ByteMask, 3>, 3> makeBandMasks() {
    std::array<std::array<ByteMask, 3>, 3> masks{};  // [band][output block]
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

// The AVX2 variant needs a third of those shuffles. The places of a band differ from block to block, so one
// shuffle of its 16 samples can put at every byte p the sample the band gives whichever block has it at p: the
// band "rotated". Each output block is then a byte-wise choice among the three rotated bands by p % 3, two
// blends. (With SSSE3's and/or in place of the blends it measured slower than nine shuffles.)
constexpr std::array<ByteMask, 3> makeRotations() {
    std::array<ByteMask, 3> rotated{};
    for (int band = 0; band < 3; ++band) {
        for (int byte = 0; byte < 16; ++byte) {
            int block = ((band - byte) % 3 + 3) % 3;  // the block in which byte is this band's
            rotated[band][byte] = static_cast<std::int8_t>((16 * block + byte) / 3);
        }
    }
    return rotated;
}

// All bits set in the bytes p with p % 3 == residue, none in the others: where a blend takes its second input.
constexpr ByteMask makeResidueMask(int residue) {
    ByteMask mask{};
    for (int byte = 0; byte < 16; ++byte) {
        mask[byte] = static_cast<std::int8_t>(byte % 3 == residue ? -1 : 0);
    }
    return mask;
}

constexpr std::array<std::array<ByteMask, 3>, 3> bandMasks = makeBandMasks();
constexpr std::array<ByteMask, 3> rotations = makeRotations();
constexpr ByteMask residue1 = makeResidueMask(1);
constexpr ByteMask residue2 = makeResidueMask(2);

// The helpers are always inlined into the variant of their own instruction set, so no vector ever passes
// between functions compiled for different ones.
#define KASPOTRD_SSSE3_HELPER __attribute__((target("ssse3"), always_inline)) inline
#define KASPOTRD_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

KASPOTRD_SSSE3_HELPER __m128i load128(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

KASPOTRD_SSSE3_HELPER __m128i load128(const ByteMask& mask) {
    return load128(reinterpret_cast<const std::uint8_t*>(mask.data()));
}

// The masks of one output block, for the three bands.
struct BlockMasks128 {
    __m128i red, green, blue;
};

KASPOTRD_SSSE3_HELPER BlockMasks128 blockMasks128(int block) {
    return {load128(bandMasks[0][block]), load128(bandMasks[1][block]), load128(bandMasks[2][block])};
}

struct Masks128 {
    BlockMasks128 first, second, third;
};

KASPOTRD_SSSE3_HELPER __m128i shuffleBlock(__m128i r, __m128i g, __m128i b, const BlockMasks128& masks) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, masks.red), _mm_shuffle_epi8(g, masks.green)),
                        _mm_shuffle_epi8(b, masks.blue));
}

// The triplets of columns column .. column + 15.
KASPOTRD_SSSE3_HELPER void interleave16(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                                        std::uint8_t* out, std::size_t column, const Masks128& masks) {
    __m128i r = load128(red + column);
    __m128i g = load128(green + column);
    __m128i b = load128(blue + column);
    __m128i* target = reinterpret_cast<__m128i*>(out + 3 * column);
    _mm_storeu_si128(target, shuffleBlock(r, g, b, masks.first));
    _mm_storeu_si128(target + 1, shuffleBlock(r, g, b, masks.second));
    _mm_storeu_si128(target + 2, shuffleBlock(r, g, b, masks.third));
}

// A row of at least 16 columns ends with one more block that ends at its last column: it writes some triplets a
// second time, with the same bytes, instead of a byte-by-byte tail.
__attribute__((target("ssse3"))) void interleaveSsse3(const std::uint8_t* red, const std::uint8_t* green,
                                                      const std::uint8_t* blue, std::uint8_t* out,
                                                      std::size_t columns) {
    if (columns < 16) {
        interleavePortable(red, green, blue, out, columns);
        return;
    }
    const Masks128 masks = {blockMasks128(0), blockMasks128(1), blockMasks128(2)};
    std::size_t column = 0;
    for (; columns - column >= 16; column += 16) {
        interleave16(red, green, blue, out, column, masks);
    }
    if (column != columns) {
        interleave16(red, green, blue, out, columns - 16, masks);
    }
}

struct Masks256 {
    __m256i rotateRed, rotateGreen, rotateBlue;
    __m256i residue1, residue2;
};

KASPOTRD_AVX2_HELPER __m256i load256(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

KASPOTRD_AVX2_HELPER __m256i inBothHalves(const ByteMask& mask) { return _mm256_broadcastsi128_si256(load128(mask)); }

KASPOTRD_AVX2_HELPER Masks256 masks256() {
    return {inBothHalves(rotations[0]), inBothHalves(rotations[1]), inBothHalves(rotations[2]), inBothHalves(residue1),
            inBothHalves(residue2)};
}

KASPOTRD_AVX2_HELPER __m256i pickByResidue(__m256i at0, __m256i at1, __m256i at2, const Masks256& masks) {
    return _mm256_blendv_epi8(_mm256_blendv_epi8(at0, at1, masks.residue1), at2, masks.residue2);
}

// The triplets of columns column .. column + 31. The shuffles and choices work within each 128-bit half: the low
// halves give output blocks A0 A1 A2 of pixels 0-15, the high halves B0 B1 B2 of pixels 16-31, and the pairs
// [A0 B0] [A1 B1] [A2 B2] are regrouped into the output order [A0 A1] [A2 B0] [B1 B2].
KASPOTRD_AVX2_HELPER void interleave32(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                                       std::uint8_t* out, std::size_t column, const Masks256& masks) {
    __m256i r = _mm256_shuffle_epi8(load256(red + column), masks.rotateRed);
    __m256i g = _mm256_shuffle_epi8(load256(green + column), masks.rotateGreen);
    __m256i b = _mm256_shuffle_epi8(load256(blue + column), masks.rotateBlue);
    __m256i a0b0 = pickByResidue(r, g, b, masks);
    __m256i a1b1 = pickByResidue(g, b, r, masks);
    __m256i a2b2 = pickByResidue(b, r, g, masks);
    __m256i* target = reinterpret_cast<__m256i*>(out + 3 * column);
    _mm256_storeu_si256(target, _mm256_permute2x128_si256(a0b0, a1b1, 0x20));
    _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(a2b2, a0b0, 0x30));
    _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(a1b1, a2b2, 0x31));
}

// As the SSSE3 variant, 32 columns at a time; rows of fewer columns go to it.
__attribute__((target("avx2"))) void interleaveAvx2(const std::uint8_t* red, const std::uint8_t* green,
                                                    const std::uint8_t* blue, std::uint8_t* out, std::size_t columns) {
    if (columns < 32) {
        interleaveSsse3(red, green, blue, out, columns);
        return;
    }
    const Masks256 masks = masks256();
    std::size_t column = 0;
    for (; columns - column >= 32; column += 32) {
        interleave32(red, green, blue, out, column, masks);
    }
    if (column != columns) {
        interleave32(red, green, blue, out, columns - 32, masks);
    }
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
