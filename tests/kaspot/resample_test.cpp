// The resampler on small rows: means over integer and fractional ratios and enlargements as GDAL 3.6's average
// gives them, no-data left out, 16-bit and signed samples, three bands, the nearest pixel for indices; and the
// rows read once each, in order, into a few places however many make an output row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "convert/resample.h"

namespace kaspot::testing {
namespace {

std::vector<std::uint8_t> encoded(const std::vector<std::int32_t>& values, const SampleLayout& layout) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t value : values) {
        auto code = static_cast<std::uint32_t>(value);
        if (layout.sampleBytes == 2) {
            bytes.push_back(static_cast<std::uint8_t>(code >> 8));
        }
        bytes.push_back(static_cast<std::uint8_t>(code));
    }
    return bytes;
}

std::vector<std::int32_t> decoded(const std::vector<std::uint8_t>& bytes, const SampleLayout& layout) {
    std::vector<std::int32_t> values;
    for (std::size_t at = 0; at < bytes.size(); at += layout.sampleBytes) {
        std::int32_t code = layout.sampleBytes == 2 ? (bytes[at] << 8) | bytes[at + 1] : bytes[at];
        std::int32_t half = layout.sampleBytes == 2 ? 0x8000 : 0x80;
        values.push_back(layout.signedSamples && code >= half ? code - 2 * half : code);
    }
    return values;
}

struct Case {
    const char* what;
    SampleLayout layout;
    Resampling how;
    std::uint32_t sourceWidth, sourceHeight, width, height;
    std::vector<std::int32_t> source;  // rows one after the other, bands interleaved
    std::vector<std::int32_t> want;
};

const SampleLayout bytes{1, 1, false, std::nullopt};
const SampleLayout noData7{1, 1, false, 7};
const SampleLayout unsigned16{1, 2, false, std::nullopt};
const SampleLayout signed16{1, 2, true, std::nullopt};
const SampleLayout signed16NoData{1, 2, true, -9999};
const SampleLayout unsigned16NoData{1, 2, false, 9};
const SampleLayout rgb{3, 1, false, std::nullopt};
const std::vector<std::int32_t> tens{0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
const std::vector<std::int32_t> tensMeansEnlarged{0, 5, 10, 20, 25, 30, 40, 45, 50, 60, 65, 70, 80, 85, 90};
const std::vector<std::int32_t> tensNearestEnlarged{0, 10, 10, 20, 30, 30, 40, 50, 50, 60, 70, 70, 80, 90, 90};

// The wanted rows are gdal_translate -outsize -r average (or -r nearest) of the same rows on GDAL 3.6.
const Case cases[] = {
    {"2 x 2 means, halves rounded up", bytes, Resampling::average, 4, 2, 2, 1, {0, 1, 2, 3, 4, 5, 6, 7}, {3, 5}},
    // Each source cell weighted by its share of the output pixel's area.
    {"ratio 10/3", bytes, Resampling::average, 10, 1, 3, 1, tens, {12, 45, 78}},
    {"ratio 9/4", bytes, Resampling::average, 9, 1, 4, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 5, 7}},
    {"ratio 3/2 down a column", bytes, Resampling::average, 1, 3, 1, 2, {0, 30, 60}, {10, 50}},
    // An output pixel across an edge is the mean of the two cells it overlaps.
    {"enlarged by 3/2", bytes, Resampling::average, 10, 1, 15, 1, tens, tensMeansEnlarged},
    {"enlarged by 2", bytes, Resampling::average, 2, 1, 4, 2, {3, 9}, {3, 3, 9, 9, 3, 3, 9, 9}},
    {"the same size", bytes, Resampling::average, 3, 1, 3, 1, {5, 0, 255}, {5, 0, 255}},
    // No-data is left out of a mean; an area of no-data alone is no-data.
    {"no-data", noData7, Resampling::average, 4, 1, 2, 1, {7, 7, 5, 6}, {7, 6}},
    {"a mean that rounds to no-data moves off it", noData7, Resampling::average, 2, 1, 1, 1, {6, 8}, {8}},
    {"16-bit means as values", unsigned16, Resampling::average, 4, 1, 2, 1, {65535, 65534, 40000, 256}, {65535, 20128}},
    // Signed means rounded half away from zero.
    {"half away from 0", signed16, Resampling::average, 6, 1, 3, 1, {-1, -2, -32768, -32767, 3, -6}, {-2, -32768, -2}},
    {"signed no-data", signed16NoData, Resampling::average, 4, 1, 2, 1, {-9999, -9999, -9999, -4}, {-9999, -4}},
    // At 4/3 the first mean of 0, 2, 4, 6 is 1/2 exactly, which GDAL's doubles make a little less: unsigned means
    // round it down, signed ones round it up through the float (and down for the negated ramp).
    {"a half at 4/3", bytes, Resampling::average, 4, 1, 3, 1, {0, 2, 4, 6}, {0, 3, 6}},
    {"a half at 4/3 beside no-data", noData7, Resampling::average, 4, 1, 3, 1, {0, 2, 4, 6}, {0, 3, 6}},
    {"a 16-bit half at 4/3", unsigned16, Resampling::average, 4, 1, 3, 1, {0, 2, 4, 6}, {0, 3, 6}},
    {"a 16-bit half at 4/3 beside no-data", unsigned16NoData, Resampling::average, 4, 1, 3, 1, {0, 2, 4, 6}, {0, 3, 6}},
    {"a signed half at 4/3", signed16, Resampling::average, 4, 1, 3, 1, {0, 2, 4, 6}, {1, 3, 6}},
    {"a signed half at 4/3 below 0", signed16NoData, Resampling::average, 4, 1, 3, 1, {0, -2, -4, -6}, {-1, -3, -6}},
    {"a half at 4/3 down a column", unsigned16, Resampling::average, 1, 4, 1, 3, {0, 2, 4, 6}, {0, 3, 6}},
    {"three bands each alone", rgb, Resampling::average, 2, 1, 1, 1, {10, 20, 30, 11, 40, 0}, {11, 30, 15}},
    // Indices: the cell under each output pixel's centre, never a mean, no-data or not.
    {"nearest", bytes, Resampling::nearest, 10, 1, 4, 1, tens, {10, 30, 60, 80}},
    {"nearest enlarged", bytes, Resampling::nearest, 10, 1, 15, 1, tens, tensNearestEnlarged},
    {"nearest with no-data", noData7, Resampling::nearest, 4, 2, 2, 1, {7, 1, 2, 3, 4, 5, 6, 7}, {5, 7}},
};

TEST(Resampler, MakesTheRowsGdalMakes) {
    for (const Case& c : cases) {
        const Resampler resampler(c.layout, c.how, c.sourceWidth, c.sourceHeight, c.width, c.height);
        const std::vector<std::uint8_t> source = encoded(c.source, c.layout);
        ResampledRows rows(resampler, [&](std::uint32_t row, std::uint8_t* place) {
            std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(row * resampler.sourceRowBytes()),
                        resampler.sourceRowBytes(), place);
        });
        std::vector<std::uint8_t> out(resampler.rowBytes() * c.height);
        for (std::uint32_t row = 0; row < c.height; ++row) {
            rows.next(out.data() + row * resampler.rowBytes());
        }
        EXPECT_EQ(decoded(out, c.layout), c.want) << c.what;
    }
}

// The source rows a column of two pixels' rows is read in, one after the other, into height rows of one, and the
// places they were read into.
struct RowsRead {
    std::vector<std::uint32_t> rows;
    std::set<const std::uint8_t*> places;
};

RowsRead readColumn(Resampling how, std::uint32_t sourceHeight, std::uint32_t height) {
    const Resampler resampler(bytes, how, 2, sourceHeight, 1, height);
    RowsRead read;
    ResampledRows rows(resampler, [&read](std::uint32_t row, std::uint8_t* place) {
        read.rows.push_back(row);
        read.places.insert(place);
        place[0] = place[1] = static_cast<std::uint8_t>(row);
    });
    std::uint8_t out = 0;
    for (std::uint32_t row = 0; row < height; ++row) {
        rows.next(&out);
    }
    return read;
}

// A source row is read once, whether it serves one output row or several, and none is read that no output row
// needs (a nearest pixel's rows between centres).
TEST(Resampler, ReadsEachRowOnceInOrder) {
    struct Reads {
        Resampling how;
        std::uint32_t sourceHeight, height;
        std::vector<std::uint32_t> want;
    };
    const Reads cases[] = {
        {Resampling::average, 10, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {Resampling::average, 4, 7, {0, 1, 2, 3}},
        {Resampling::nearest, 9, 3, {1, 4, 7}},
    };
    for (const Reads& c : cases) {
        EXPECT_EQ(readColumn(c.how, c.sourceHeight, c.height).rows, c.want)
            << c.sourceHeight << " rows into " << c.height;
    }
}

// However many source rows an output row is made of, they come into the same few places, not one each: what is
// held stays a row or two however far an image shrinks.
TEST(Resampler, HoldsAFewRowsHoweverManyMakeAnOutputRow) {
    struct Shrink {
        Resampling how;
        std::uint32_t sourceHeight, height;
    };
    const Shrink cases[] = {
        {Resampling::average, 1000, 1},
        {Resampling::average, 1000, 3},  // rows across the edges of output rows
        {Resampling::nearest, 1000, 2},
    };
    for (const Shrink& c : cases) {
        EXPECT_LE(readColumn(c.how, c.sourceHeight, c.height).places.size(), 2u)
            << c.sourceHeight << " rows into " << c.height;
    }
}

}  // namespace
}  // namespace kaspot::testing
