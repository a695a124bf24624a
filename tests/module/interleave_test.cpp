// The interleave variants: every one this processor runs gives the portable variant's bytes.
#include "reader/interleave.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kaspotrd {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Three band rows of random samples, each placed offset bytes into its own allocation so that the variants meet
// every alignment.
struct BandRows {
    BandRows(std::size_t columns, std::size_t offset, std::mt19937& random) {
        std::uniform_int_distribution<int> sample(0, 255);
        for (Bytes& band : bands) {
            band.resize(offset + columns);
            for (std::uint8_t& byte : band) {
                byte = static_cast<std::uint8_t>(sample(random));
            }
        }
        this->offset = offset;
    }
    const std::uint8_t* band(int index) const { return bands[index].data() + offset; }

    Bytes bands[3];
    std::size_t offset;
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

std::vector<std::size_t> testedLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t columns = 0; columns <= 100; ++columns) {
        lengths.push_back(columns);
    }
    for (std::size_t columns : {1023u, 1024u, 1025u, 2000u, 20000u, 100000u, 100031u}) {
        lengths.push_back(columns);
    }
    return lengths;
}

TEST(Interleave, PortableVariantPutsEachBandAtItsPlaceInTheTriplet) {
    std::mt19937 random(1);
    BandRows rows(37, 0, random);
    Bytes out = interleaveWith(interleaveVariants[0].function, rows, 37, 0);
    for (std::size_t column = 0; column < 37; ++column) {
        for (int band = 0; band < 3; ++band) {
            ASSERT_EQ(out[3 * column + static_cast<std::size_t>(band)], rows.band(band)[column])
                << "column " << column << ", band " << band;
        }
    }
}

TEST(Interleave, EveryVariantThisProcessorRunsMatchesThePortableOne) {
    std::mt19937 random(2);
    int compared = 0;
    for (std::size_t v = 1; v < interleaveVariantCount; ++v) {
        const InterleaveVariant& variant = interleaveVariants[v];
        if (!variant.supported()) {
            std::printf("interleave variant %s: not supported here, not compared\n", variant.name);
            continue;
        }
        ++compared;
        for (std::size_t columns : testedLengths()) {
            for (std::size_t inputOffset : {0u, 1u, 7u}) {
                for (std::size_t outputOffset : {0u, 3u, 13u}) {
                    BandRows rows(columns, inputOffset, random);
                    Bytes want = interleaveWith(interleaveVariants[0].function, rows, columns, outputOffset);
                    Bytes have = interleaveWith(variant.function, rows, columns, outputOffset);
                    ASSERT_EQ(have, want) << variant.name << ": " << columns << " columns, inputs offset "
                                          << inputOffset << ", output offset " << outputOffset;
                }
            }
        }
    }
    std::printf("interleave variants compared with the portable one: %d\n", compared);
}

TEST(Interleave, TheChosenVariantIsTheLastOneSupported) {
    InterleaveFunction want = interleaveVariants[0].function;
    for (std::size_t v = 0; v < interleaveVariantCount; ++v) {
        if (interleaveVariants[v].supported()) {
            want = interleaveVariants[v].function;
        }
    }
    EXPECT_EQ(bestInterleave(), want);
}

}  // namespace
}  // namespace kaspotrd
