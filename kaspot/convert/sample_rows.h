// One band's delivered rows made into the rows an encoder takes: 16-bit samples big-endian, sub-byte samples one
// byte each, or every sample through a stretch's table of greys; and the pass over the rows that finds the
// image's own range for a stretch.
#ifndef KASPOT_CONVERT_SAMPLE_ROWS_H
#define KASPOT_CONVERT_SAMPLE_ROWS_H

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/samples.h"

namespace kaspot {

// Which sample codes (a sample's bits read as an unsigned number) a pass over the rows met.
class SeenCodes {
public:
    explicit SeenCodes(std::uint32_t bits);
    // The codes of a delivered row of width samples of bits bits.
    void markRow(const std::uint8_t* row, std::uint32_t width, const SamplePlan& plan);
    bool seen(std::uint32_t code) const { return seen_[code] != 0; }
    std::uint32_t codeCount() const { return static_cast<std::uint32_t>(seen_.size()); }

private:
    std::vector<std::uint8_t> seen_;
};

// The value a sample code stands for: signed codes (8 or 16 bits) in two's complement.
std::int32_t sampleValue(std::uint32_t code, const SamplePlan& plan);

// A stretch's range: the given one, or the lowest and highest values among seen, no-data left out; none when
// every sample is no-data.
struct ValueRange {
    double low = 0;
    double high = 0;
};
std::optional<ValueRange> stretchRange(const SamplePlan& plan, const SeenCodes* seen);

// The grey of every code of plan's samples under range: low to 0, high to 255, linearly between and clamped
// outside, rounded to the nearest; the no-data value, and every code without a range, 0.
std::vector<std::uint8_t> stretchGreys(const SamplePlan& plan, const std::optional<ValueRange>& range);

class RowTransform {
public:
    // Rows of width samples of plan; greys, when not empty, is a stretch's table by code.
    RowTransform(const SamplePlan& plan, std::uint32_t width, std::vector<std::uint8_t> greys);

    // True when a delivered row's first bytes are the encoder's row as they are.
    bool asDelivered() const { return asDelivered_; }
    // The encoder's row of delivered into out.
    void apply(const std::uint8_t* delivered, std::uint8_t* out) const;

private:
    SamplePlan plan_;
    std::uint32_t width_;
    std::vector<std::uint8_t> greys_;
    bool asDelivered_;
};

}  // namespace kaspot

#endif  // KASPOT_CONVERT_SAMPLE_ROWS_H
