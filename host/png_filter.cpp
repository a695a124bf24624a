// PNG's row filters and libpng's default choice among them.
#include "png_filter.h"

#include <cstdlib>
#include <cstring>

namespace kaspot {

namespace {

// The values are the type bytes PNG stores ahead of each filtered row, so they cannot be
// renumbered.
enum FilterType : int { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// Picks the neighbour closest to left + above - aboveLeft. With 50, 60 and 50 the estimate is 60,
// so above wins. Ties go to left, then above; a decoder repeats the same choice, so this order
// must stay.
std::uint8_t paethPredictor(int left, int above, int aboveLeft) {
    int estimate = left + above - aboveLeft;
    int toLeft = std::abs(estimate - left);
    int toAbove = std::abs(estimate - above);
    int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

// The bytes as signed values, their absolute values summed: small for rows that predict well.
std::uint64_t absoluteSum(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < count; ++at) {
        // A byte of 255 stands for -1 and adds 1; 128 adds the most, 128.
        sum += bytes[at] < 128 ? bytes[at] : 256u - bytes[at];
    }
    return sum;
}

}  // namespace

RowFilter::RowFilter(std::size_t rowBytes, unsigned pixelBytes, bool adaptive)
    : rowBytes_(rowBytes),
      pixelBytes_(pixelBytes),
      adaptive_(adaptive),
      zeros_(rowBytes, 0),
      trial_(adaptive ? rowBytes + 1 : 0) {}

// Needs rowBytes_ + 1 bytes at out, which must not overlap row or prior, since later bytes are
// predicted from unfiltered ones. Without adaptive_, prior is never read.
void RowFilter::filter(const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out) {
    apply(none, row, prior, out);
    if (!adaptive_) {
        return;
    }
    // Ties go to the earlier filter, as in libpng.
    std::uint64_t best = absoluteSum(out + 1, rowBytes_);
    for (int type : {sub, up, average, paeth}) {
        apply(type, row, prior, trial_.data());
        std::uint64_t sum = absoluteSum(trial_.data() + 1, rowBytes_);
        if (sum < best) {
            best = sum;
            // The extra byte carries the winning filter's type along with its data.
            std::memcpy(out, trial_.data(), rowBytes_ + 1);
        }
    }
}

void RowFilter::apply(int type, const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out) const {
    out[0] = static_cast<std::uint8_t>(type);
    std::uint8_t* filtered = out + 1;
    std::size_t bpp = pixelBytes_;
    switch (type) {
        case none:
            std::memcpy(filtered, row, rowBytes_);
            return;
        case sub:
            for (std::size_t at = 0; at < rowBytes_; ++at) {
                // Differences wrap modulo 256: 5 - 250 is stored as 11, and a decoder adding 250
                // gets 5 back. The first bpp bytes have no left neighbour and use 0.
                filtered[at] = static_cast<std::uint8_t>(row[at] - (at >= bpp ? row[at - bpp] : 0));
            }
            return;
        case up:
            for (std::size_t at = 0; at < rowBytes_; ++at) {
                filtered[at] = static_cast<std::uint8_t>(row[at] - prior[at]);
            }
            return;
        case average:
            for (std::size_t at = 0; at < rowBytes_; ++at) {
                int left = at >= bpp ? row[at - bpp] : 0;
                // The sum is taken in int so that it keeps its ninth bit: 200 and 101 average to
                // 150, rounded down.
                filtered[at] = static_cast<std::uint8_t>(row[at] - ((left + prior[at]) >> 1));
            }
            return;
        default:
            for (std::size_t at = 0; at < rowBytes_; ++at) {
                int left = at >= bpp ? row[at - bpp] : 0;
                int aboveLeft = at >= bpp ? prior[at - bpp] : 0;
                // In the first pixel left and aboveLeft are 0, so the predictor yields the byte
                // above and the result equals that of up.
                filtered[at] = static_cast<std::uint8_t>(row[at] - paethPredictor(left, prior[at], aboveLeft));
            }
            return;
    }
}

}  // namespace kaspot
