// The interleave variants: every one this processor runs gives the portable variant's bytes, and the module
// picks the fastest the processor reports it can run.
#include "reader/interleave.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if (defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__))
#define KASPOTRD_TEST_X86 1
#include <cpuid.h>
#endif

namespace kaspotrd {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Three band rows of random samples, each placed at its own offset into an allocation of exactly offset + columns
// bytes, so that the variants meet every alignment and AddressSanitizer sees a read past a band's end.
struct BandRows {
    BandRows(std::size_t columns, const std::size_t (&offsets)[3], std::mt19937& random) {
        std::uniform_int_distribution<int> sample(0, 255);
        for (int band = 0; band < 3; ++band) {
            this->offsets[band] = offsets[band];
            bands[band].resize(offsets[band] + columns);
            for (std::uint8_t& byte : bands[band]) {
                byte = static_cast<std::uint8_t>(sample(random));
            }
        }
    }
    const std::uint8_t* band(int index) const { return bands[index].data() + offsets[index]; }

    Bytes bands[3];
    std::size_t offsets[3];
};

// The interleaved row from function, written offset bytes into a buffer with guard bytes around the row.
Bytes interleaveWith(InterleaveFunction function, const BandRows& rows, std::size_t columns, std::size_t offset) {
    const std::size_t guard = 64;
    Bytes buffer(offset + 3 * columns + guard, 0xA5);
    function(rows.band(0), rows.band(1), rows.band(2), buffer.data() + offset, columns);
    for (std::size_t i = offset + 3 * columns; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0xA5) << "byte " << i - offset << " past a row of " << columns << " columns";
    }
    for (std::size_t i = 0; i < offset; ++i) {
        EXPECT_EQ(buffer[i], 0xA5) << "byte " << i << " before the row";
    }
    return Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(offset), buffer.end() - guard);
}

const InterleaveVariant& variantNamed(const std::string& name) {
    for (std::size_t v = 0; v < interleaveVariantCount; ++v) {
        if (name == interleaveVariants[v].name) {
            return interleaveVariants[v];
        }
    }
    ADD_FAILURE() << "no interleave variant named " << name;
    return interleaveVariants[0];
}

// What the processor and the system report, asked through the processor's own identification instruction
// rather than through the compiler's feature test the module uses.
struct ReportedFeatures {
    bool ssse3 = false;
    bool avx2 = false;  // the instructions, and the system saving the 256-bit registers
};

ReportedFeatures reportedFeatures() {
    ReportedFeatures features;
#if KASPOTRD_TEST_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return features;
    }
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    const bool avx = (ecx & bit_AVX) != 0;
    bool systemSavesYmm = false;
    if ((ecx & bit_OSXSAVE) != 0) {
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        systemSavesYmm = (low & 0x6) == 0x6;  // the SSE and the AVX register state
    }
    if (avx && systemSavesYmm && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features.avx2 = (ebx & bit_AVX2) != 0;
    }
#endif
    return features;
}

TEST(Interleave, PortableVariantPutsEachBandAtItsPlaceInTheTriplet) {
    std::mt19937 random(1);
    BandRows rows(37, {0, 0, 0}, random);
    Bytes out = interleaveWith(interleaveVariants[0].function, rows, 37, 0);
    for (std::size_t column = 0; column < 37; ++column) {
        for (int band = 0; band < 3; ++band) {
            ASSERT_EQ(out[3 * column + static_cast<std::size_t>(band)], rows.band(band)[column])
                << "column " << column << ", band " << band;
        }
    }
}

TEST(Interleave, EachVariantRunsExactlyWhereTheProcessorReportsItsInstructions) {
    ReportedFeatures reported = reportedFeatures();
    struct Case {
        const char* name;
        bool want;
    };
    std::vector<Case> cases = {{"portable", true}};
#if KASPOTRD_TEST_X86
    cases.push_back({"ssse3", reported.ssse3});
    cases.push_back({"avx2", reported.avx2});
#endif
    ASSERT_EQ(interleaveVariantCount, cases.size()) << "a variant this test does not know";
    for (const Case& c : cases) {
        EXPECT_EQ(variantNamed(c.name).supported(), c.want) << c.name;
    }
}

TEST(Interleave, TheModuleUsesTheFastestVariantTheProcessorReports) {
    ReportedFeatures reported = reportedFeatures();
    const char* want = reported.avx2 ? "avx2" : reported.ssse3 ? "ssse3" : "portable";
    EXPECT_EQ(bestInterleave(), variantNamed(want).function) << "want " << want;
}

// Every row length to 100, the vector blocks (16 and 32 columns) with a column either side, and long rows with
// and without a partial last block.
std::vector<std::size_t> testedLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t columns = 0; columns <= 100; ++columns) {
        lengths.push_back(columns);
    }
    for (std::size_t columns : {127u, 128u, 129u, 1023u, 1024u, 1025u, 2000u, 20000u, 100000u, 100031u}) {
        lengths.push_back(columns);
    }
    return lengths;
}

class VectorVariant : public ::testing::TestWithParam<std::size_t> {};

TEST_P(VectorVariant, GivesThePortableBytesForEveryLengthAndAlignment) {
    const InterleaveVariant& variant = interleaveVariants[GetParam()];
    if (!variant.supported()) {
        GTEST_SKIP() << variant.name << " is not supported by this processor";
    }
    struct Alignment {
        std::size_t bands[3];
        std::size_t output;
    };
    const Alignment alignments[] = {
        {{0, 0, 0}, 0}, {{1, 1, 1}, 3}, {{7, 7, 7}, 13}, {{0, 5, 11}, 1}, {{31, 17, 2}, 33}};
    std::mt19937 random(2);
    for (std::size_t columns : testedLengths()) {
        for (const Alignment& alignment : alignments) {
            BandRows rows(columns, alignment.bands, random);
            Bytes want = interleaveWith(interleaveVariants[0].function, rows, columns, alignment.output);
            Bytes have = interleaveWith(variant.function, rows, columns, alignment.output);
            ASSERT_EQ(have, want) << variant.name << ": " << columns << " columns, bands offset " << alignment.bands[0]
                                  << ", " << alignment.bands[1] << ", " << alignment.bands[2] << ", output offset "
                                  << alignment.output;
        }
    }
}

std::vector<std::size_t> vectorVariantIndices() {
    std::vector<std::size_t> indices;
    for (std::size_t v = 1; v < interleaveVariantCount; ++v) {
        indices.push_back(v);
    }
    return indices;
}

INSTANTIATE_TEST_SUITE_P(Interleave, VectorVariant, ::testing::ValuesIn(vectorVariantIndices()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(interleaveVariants[info.param].name);
                         });
// A build for a processor without vector variants has none to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorVariant);

}  // namespace
}  // namespace kaspotrd
