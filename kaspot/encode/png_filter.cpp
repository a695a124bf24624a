// PNG's row filters and libpng's default choice among them.
#include "encode/png_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kaspot {

namespace {

enum FilterType : int { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

int paethPredictor(int left, int above, int aboveLeft) {
    int estimate = left + above - aboveLeft;
    int toLeft = std::abs(estimate - left);
    int toAbove = std::abs(estimate - above);
    int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft) {
        return left;
    }
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

// A filtered byte read as signed, its absolute value: small for bytes that were predicted well.
std::uint32_t magnitude(std::uint8_t value) { return value < 128 ? value : 256u - value; }

// Writes each filtered byte, predicted from its left, above and above-left neighbours (zero before the row's
// first pixel), and answers the sum of their magnitudes.
template <typename Predict>
std::uint64_t filterWith(const std::uint8_t* row, const std::uint8_t* prior, std::size_t rowBytes, std::size_t bpp,
                         std::uint8_t* out, Predict predict) {
    std::uint64_t sum = 0;
    std::size_t head = std::min(bpp, rowBytes);
    for (std::size_t at = 0; at < head; ++at) {
        out[at] = static_cast<std::uint8_t>(row[at] - predict(0, prior[at], 0));
        sum += magnitude(out[at]);
    }
    for (std::size_t at = head; at < rowBytes; ++at) {
        out[at] = static_cast<std::uint8_t>(row[at] - predict(row[at - bpp], prior[at], prior[at - bpp]));
        sum += magnitude(out[at]);
    }
    return sum;
}

}  // namespace

RowFilter::RowFilter(std::size_t rowBytes, unsigned pixelBytes)
    : rowBytes_(rowBytes), pixelBytes_(pixelBytes), zeros_(rowBytes, 0), trial_(rowBytes + 1) {}

void RowFilter::filter(const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out) {
    std::uint64_t best = apply(none, row, prior, out);
    // Ties go to the earlier filter, as in libpng.
    for (int type : {sub, up, average, paeth}) {
        std::uint64_t sum = apply(type, row, prior, trial_.data());
        if (sum < best) {
            best = sum;
            std::memcpy(out, trial_.data(), rowBytes_ + 1);
        }
    }
}

std::uint64_t RowFilter::apply(int type, const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out) const {
    out[0] = static_cast<std::uint8_t>(type);
    std::uint8_t* filtered = out + 1;
    switch (type) {
        case none:
            return filterWith(row, prior, rowBytes_, pixelBytes_, filtered, [](int, int, int) {
                return 0;
            });
        case sub:
            return filterWith(row, prior, rowBytes_, pixelBytes_, filtered, [](int left, int, int) {
                return left;
            });
        case up:
            return filterWith(row, prior, rowBytes_, pixelBytes_, filtered, [](int, int above, int) {
                return above;
            });
        case average:
            return filterWith(row, prior, rowBytes_, pixelBytes_, filtered, [](int left, int above, int) {
                return (left + above) >> 1;
            });
        default:
            return filterWith(row, prior, rowBytes_, pixelBytes_, filtered, paethPredictor);
    }
}

}  // namespace kaspot
