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
// Those places differ from block to block, so one shuffle of a band's 16 samples can put at every byte p the
// sample the band gives whichever block has it at p: the band "rotated". Each output block is then a byte-wise
// choice among the three rotated bands by p % 3. That is three shuffles for 48 bytes, where shuffling each band
// into each block takes nine.
using ByteMask = std::array<std::int8_t, 16>;

constexpr std::array<ByteMask, 3> makeRotations() {
    std::array<ByteMask, 3> rotations{};
    for (int band = 0; band < 3; ++band) {
        for (int byte = 0; byte < 16; ++byte) {
            int block = ((band - byte) % 3 + 3) % 3;  // the block in which byte is this band's
            rotations[band][byte] = static_cast<std::int8_t>((16 * block + byte) / 3);
        }
    }
    return rotations;
}

// residues[r] has all bits set in the bytes p with p % 3 == r, none in the others.
constexpr std::array<ByteMask, 3> makeResidues() {
    std::array<ByteMask, 3> residues{};
    for (int residue = 0; residue < 3; ++residue) {
        for (int byte = 0; byte < 16; ++byte) {
            residues[residue][byte] = static_cast<std::int8_t>(byte % 3 == residue ? -1 : 0);
        }
    }
    return residues;
}

constexpr std::array<ByteMask, 3> rotations = makeRotations();
constexpr std::array<ByteMask, 3> residues = makeResidues();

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

struct Masks128 {
    __m128i rotateRed, rotateGreen, rotateBlue;
    __m128i residue0, residue1, residue2;
};

KASPOTRD_SSSE3_HELPER Masks128 masks128() {
    return {load128(rotations[0]), load128(rotations[1]), load128(rotations[2]),
            load128(residues[0]),  load128(residues[1]),  load128(residues[2])};
}

// Byte p of at0, at1 or at2 as p % 3 is 0, 1 or 2.
KASPOTRD_SSSE3_HELPER __m128i pickByResidue(__m128i at0, __m128i at1, __m128i at2, const Masks128& masks) {
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(at0, masks.residue0), _mm_and_si128(at1, masks.residue1)),
                        _mm_and_si128(at2, masks.residue2));
}

// The triplets of columns column .. column + 15.
KASPOTRD_SSSE3_HELPER void interleave16(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                                        std::uint8_t* out, std::size_t column, const Masks128& masks) {
    __m128i r = _mm_shuffle_epi8(load128(red + column), masks.rotateRed);
    __m128i g = _mm_shuffle_epi8(load128(green + column), masks.rotateGreen);
    __m128i b = _mm_shuffle_epi8(load128(blue + column), masks.rotateBlue);
    __m128i* target = reinterpret_cast<__m128i*>(out + 3 * column);
    _mm_storeu_si128(target, pickByResidue(r, g, b, masks));
    _mm_storeu_si128(target + 1, pickByResidue(g, b, r, masks));
    _mm_storeu_si128(target + 2, pickByResidue(b, r, g, masks));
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
    const Masks128 masks = masks128();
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
    return {inBothHalves(rotations[0]), inBothHalves(rotations[1]), inBothHalves(rotations[2]),
            inBothHalves(residues[1]), inBothHalves(residues[2])};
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
