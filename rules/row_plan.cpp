// How the reader takes each row from the image file.
#include "kaspotrd_rules/row_plan.h"

#include <algorithm>

namespace kaspotrd::rules {

std::optional<RowLayout> planRows(const RasterLayout& description) {
    std::int64_t total = description.totalRowBytes;
    std::int64_t skip = description.recordSkipBytes;
    if (total < 0 || skip < 0) {
        return std::nullopt;
    }
    RowLayout layout;
    layout.bandCount = description.bandCount;
    layout.recordSkip = description.recordSkipBytes;
    if (description.bandCount == 1) {
        if (total < skip) {
            return std::nullopt;
        }
        layout.recordBytes = static_cast<std::uint32_t>(total - skip);
        return layout;
    }
    if (description.bandCount != 3) {
        return std::nullopt;
    }
    std::int64_t record = std::min<std::int64_t>(description.bandRowBytes, total / 3 - skip);
    if (record < 0) {
        return std::nullopt;
    }
    layout.recordBytes = static_cast<std::uint32_t>(record);
    layout.rowRemainder = static_cast<std::int32_t>(total - 3 * (skip + record));
    layout.columns = static_cast<std::uint32_t>(description.width);
    // NCOLS sizes the band buffers and the delivered row: refuse a row longer than any one-band row can be.
    if (3 * std::uint64_t{layout.columns} > maxDeliveredRowBytes) {
        return std::nullopt;
    }
    layout.bandBufferSize = std::max(layout.recordBytes, layout.columns);
    return layout;
}

}  // namespace kaspotrd::rules
