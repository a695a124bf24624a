// One band's delivered rows made into the rows an encoder takes, and a stretch's range and table.
#include "convert/sample_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace kaspot {

namespace {

// Built from single bytes, so neither the host's byte order nor the row's alignment matters: bytes
// 1, 2 give 258 big-endian and 513 little-endian.
std::uint32_t code16(const std::uint8_t* row, std::size_t column, bool bigEndian) {
    std::uint32_t first = row[2 * column];
    std::uint32_t second = row[2 * column + 1];
    return bigEndian ? (first << 8) | second : (second << 8) | first;
}

// A sample of fewer than 8 bits: the first of a byte is in its high bits.
std::uint32_t subByteCode(const std::uint8_t* row, std::size_t column, std::uint32_t bits) {
    std::size_t bit = column * bits;
    // Sizes of 1, 2 and 4 bits divide 8, so a sample never straddles two bytes. With 2 bits,
    // column 5 starts at bit 10: byte 1, shift 8 - 2 - 2 = 4.
    auto shift = static_cast<std::uint32_t>(8 - bits - bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// visit(column, code) for each of width samples of row.
template <typename Visit>
void forEachCode(const std::uint8_t* row, std::uint32_t width, const SamplePlan& plan, Visit visit) {
    if (plan.bits == 16) {
        for (std::size_t column = 0; column < width; ++column) {
            visit(column, code16(row, column, plan.bigEndian));
        }
    } else if (plan.bits == 8) {
        for (std::size_t column = 0; column < width; ++column) {
            visit(column, std::uint32_t{row[column]});
        }
    } else {
        for (std::size_t column = 0; column < width; ++column) {
            visit(column, subByteCode(row, column, plan.bits));
        }
    }
}

// Compared as doubles, so a fractional no-data value matches no sample.
bool isNoData(std::int32_t value, const SamplePlan& plan) { return plan.noData && value == *plan.noData; }

std::uint8_t greyOf(double value, const ValueRange& range) {
    // A range of no width would divide by zero below; here its own value turns black and anything
    // above it white.
    if (range.high <= range.low) {
        return value > range.low ? 255 : 0;
    }
    // Halves round away from zero: 200 in 100 to 300 is 127.5, so 128. The clamp must precede the
    // cast, which is undefined for a double outside the byte's range.
    double grey = std::round((value - range.low) * 255.0 / (range.high - range.low));
    return static_cast<std::uint8_t>(std::clamp(grey, 0.0, 255.0));
}

}  // namespace

SeenCodes::SeenCodes(std::uint32_t bits) : seen_(std::size_t{1} << bits, 0) {}

// Marks add up over rows. Codes index the table unchecked, so plan.bits must not exceed the bits
// it was built with.
void SeenCodes::markRow(const std::uint8_t* row, std::uint32_t width, const SamplePlan& plan) {
    forEachCode(row, width, plan, [this](std::size_t, std::uint32_t code) {
        seen_[code] = 1;
    });
}

std::int32_t sampleValue(std::uint32_t code, const SamplePlan& plan) {
    const std::uint32_t signBit = 1u << (plan.bits - 1);
    if (plan.signedSamples && code >= signBit) {
        // For 8 bits the sign bit is 128, so code 200 becomes 200 - 256 = -56.
        return static_cast<std::int32_t>(code) - static_cast<std::int32_t>(2 * signBit);
    }
    return static_cast<std::int32_t>(code);
}

std::optional<ValueRange> stretchRange(const SamplePlan& plan, const SeenCodes* seen) {
    // One end alone is ignored and the range comes from seen.
    if (plan.low && plan.high) {
        return ValueRange{*plan.low, *plan.high};
    }
    std::optional<ValueRange> range;
    for (std::uint32_t code = 0; seen != nullptr && code < seen->codeCount(); ++code) {
        std::int32_t value = sampleValue(code, plan);
        if (!seen->seen(code) || isNoData(value, plan)) {
            continue;
        }
        if (!range) {
            range = ValueRange{double(value), double(value)};
        }
        // Both ends are compared because signed values do not rise with their codes: 8-bit codes 1
        // and 255 are 1 and -1.
        range->low = std::min(range->low, double(value));
        range->high = std::max(range->high, double(value));
    }
    return range;
}

std::vector<std::uint8_t> stretchGreys(const SamplePlan& plan, const std::optional<ValueRange>& range) {
    // Full size even without a range, since RowTransform takes an empty table to mean no stretch.
    std::vector<std::uint8_t> greys(std::size_t{1} << plan.bits, 0);
    for (std::uint32_t code = 0; range && code < greys.size(); ++code) {
        std::int32_t value = sampleValue(code, plan);
        greys[code] = isNoData(value, plan) ? 0 : greyOf(value, *range);
    }
    return greys;
}

// asDelivered_ must test the member greys_, already set as it is declared earlier; the parameter
// has been moved from.
RowTransform::RowTransform(const SamplePlan& plan, std::uint32_t width, std::vector<std::uint8_t> greys)
    : plan_(plan),
      width_(width),
      greys_(std::move(greys)),
      asDelivered_(greys_.empty() && (plan.bits == 8 || (plan.bits == 16 && plan.bigEndian))) {}

void RowTransform::apply(const std::uint8_t* delivered, std::uint8_t* out) const {
    // Tested first, so stretched 16-bit samples also come out as one byte each.
    if (!greys_.empty()) {
        const std::uint8_t* greys = greys_.data();
        forEachCode(delivered, width_, plan_, [out, greys](std::size_t column, std::uint32_t code) {
            out[column] = greys[code];
        });
    } else if (plan_.bits == 16 && !plan_.bigEndian) {
        std::size_t bytes = std::size_t{width_} * 2;
        for (std::size_t at = 0; at < bytes; at += 2) {
            // The buffers must differ: in place, this write would destroy the byte the next line
            // reads.
            out[at] = delivered[at + 1];
            out[at + 1] = delivered[at];
        }
    } else if (asDelivered_) {
        std::copy(delivered, delivered + std::size_t{width_} * plan_.bits / 8, out);
    } else {
        // Only sub-byte samples get here, unscaled: the 4-bit byte 0xA3 becomes 10 and 3.
        forEachCode(delivered, width_, plan_, [out](std::size_t column, std::uint32_t code) {
            out[column] = static_cast<std::uint8_t>(code);
        });
    }
}

}  // namespace kaspot
