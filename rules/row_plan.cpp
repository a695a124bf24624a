// How the reader takes each row from the image file.
#include "kaspotrd_rules/row_plan.h"

#include <algorithm>

namespace kaspotrd::rules {

namespace {

// The first rule of the row plan that description breaks, in the order they are checked, and otherwise the plan.
RowPlanRefusal plan(const RasterLayout& description, RowLayout& layout) {
    // Widened to 64 bits so that the sums and the tripling below cannot overflow.
    std::int64_t total = description.totalRowBytes;
    std::int64_t skip = description.recordSkipBytes;
    // This must come first: the later casts to unsigned rely on sizes that are not negative.
    if (total < 0 || skip < 0) {
        return RowPlanRefusal::negativeRowSizes;
    }
    // The layout is filled in as the checks go on, so after a refusal it may be half set and must
    // not be used.
    layout.bandCount = description.bandCount;
    layout.recordSkip = description.recordSkipBytes;
    // With one band the record is whatever the skip leaves of the row: 100 bytes with a skip of 4
    // gives 96. BANDROWBYTES plays no part.
    if (description.bandCount == 1) {
        if (total < skip) {
            return RowPlanRefusal::recordSkipPastRow;
        }
        layout.recordBytes = static_cast<std::uint32_t>(total - skip);
        return RowPlanRefusal::none;
    }
    if (description.bandCount != 3) {
        return RowPlanRefusal::bandCount;
    }
    if (description.bandRowBytes < 0) {
        return RowPlanRefusal::negativeBandRow;
    }
    if (total / 3 < skip) {
        return RowPlanRefusal::recordSkipPastThird;
    }
    // Each band gets a third of the row, its skip included. For a row of 310, a skip of 2 and band
    // rows of 200, the third is 103, the record 101 and the remainder 1. The record never exceeds
    // its third, so the remainder cannot be negative.
    std::int64_t record = std::min<std::int64_t>(description.bandRowBytes, total / 3 - skip);
    layout.recordBytes = static_cast<std::uint32_t>(record);
    layout.rowRemainder = static_cast<std::int32_t>(total - 3 * (skip + record));
    // A negative width turns into a very large unsigned number here; the product below is taken in
    // 64 bits so that it cannot wrap.
    layout.columns = static_cast<std::uint32_t>(description.width);
    // NCOLS sizes the band buffers and the delivered row: refuse a row longer than any one-band row can be.
    if (3 * std::uint64_t{layout.columns} > maxDeliveredRowBytes) {
        return RowPlanRefusal::rowTooLong;
    }
    // The buffer has room for the larger of the two: a record of 100 with 120 columns gives 120.
    layout.bandBufferSize = std::max(layout.recordBytes, layout.columns);
    return RowPlanRefusal::none;
}

}  // namespace

// A refused plan's partly filled layout is dropped here.
std::optional<RowLayout> planRows(const RasterLayout& layout) {
    RowLayout rows;
    return plan(layout, rows) == RowPlanRefusal::none ? std::optional<RowLayout>(rows) : std::nullopt;
}

// Runs the same checks as planRows, so the text and the refusal cannot disagree. It is empty
// exactly when planRows gives a plan.
std::string rowPlanRefusal(const RasterLayout& layout) {
    RowLayout unused;
    const std::string total = "TOTALROWBYTES " + std::to_string(layout.totalRowBytes);
    const std::string skip = "RECORDSKIPBYTES " + std::to_string(layout.recordSkipBytes);
    switch (plan(layout, unused)) {
        case RowPlanRefusal::none:
            return {};
        case RowPlanRefusal::negativeRowSizes:
            return total + " and " + skip + " must not be negative";
        case RowPlanRefusal::recordSkipPastRow:
            return skip + " is longer than the " + total + " of a row";
        case RowPlanRefusal::bandCount:
            return "NBANDS " + std::to_string(layout.bandCount) + " is neither 1 nor 3";
        case RowPlanRefusal::negativeBandRow:
            return "BANDROWBYTES " + std::to_string(layout.bandRowBytes) + " must not be negative";
        case RowPlanRefusal::recordSkipPastThird:
            return skip + " is longer than a third of the " + total + " of a row";
        case RowPlanRefusal::rowTooLong:
            break;
    }
    // NCOLS is used as unsigned, as the reader uses it.
    std::uint64_t rowBytes = 3 * std::uint64_t{static_cast<std::uint32_t>(layout.width)};
    return "NCOLS " + std::to_string(layout.width) + " makes three-band rows of " + std::to_string(rowBytes) +
           " bytes, longer than any row may be (" + std::to_string(maxDeliveredRowBytes) + ")";
}

// Any other code, 0 and 213 among them, gives nothing and leaves the choice to the caller.
std::optional<BandOrder> bandOrderFor(std::int32_t code) {
    switch (code) {
        case 1:
        case 123:
            return BandOrder::redFirst;
        case 3:
        case 321:
            return BandOrder::blueFirst;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint64_t> rowOffset(const RasterLayout& layout, std::uint32_t row) {
    // A negative size would become a huge offset once unsigned. With a skip of 128 and rows of 300
    // bytes, row 2 starts at 728. The row is not checked against the image's height.
    if (layout.skipBytes < 0 || layout.totalRowBytes < 0) {
        return std::nullopt;
    }
    // Both terms are below 2^63: the sum cannot overflow.
    return static_cast<std::uint64_t>(layout.skipBytes) + std::uint64_t{row} * std::uint64_t(layout.totalRowBytes);
}

}  // namespace kaspotrd::rules
