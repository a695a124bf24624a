// How the reader takes each row from the image file: the one place that decides whether rows can be delivered
// safely, from the layout identification found. Hosts that read the file themselves plan by the same rule.
//
// Every row takes exactly TOTALROWBYTES bytes from the stream, the layout identification measures. One band:
// pass over RECORDSKIPBYTES, deliver the rest of the row. Three bands: each band record passes over
// RECORDSKIPBYTES and reads min(BANDROWBYTES, TOTALROWBYTES / 3 - RECORDSKIPBYTES) bytes; whatever the three
// records leave of the row is passed over after the third.
#ifndef KASPOTRD_RULES_ROW_PLAN_H
#define KASPOTRD_RULES_ROW_PLAN_H

#include <cstdint>
#include <optional>
#include <string>

#include "kaspotrd_rules/raster_layout.h"

namespace kaspotrd::rules {

// The longest row delivered: TOTALROWBYTES is a signed 32-bit count, and a three-band row (three bytes per
// column) is held to the same bound.
inline constexpr std::uint64_t maxDeliveredRowBytes = 0x7FFFFFFF;

struct RowLayout {
    std::int32_t bandCount = 0;        // 1 or 3
    std::int32_t recordSkip = 0;       // passed over before each band record
    std::uint32_t recordBytes = 0;     // read per band record; one band: the delivered row
    std::int32_t rowRemainder = 0;     // passed over after the last record
    std::uint32_t columns = 0;         // three bands: samples interleaved from each band
    std::uint32_t bandBufferSize = 0;  // three bands: room for a record and for the interleaved columns
};

// The plan for layout, or nothing when its band count cannot be delivered (only 1 and 3 can), a count
// would be negative, or a three-band row would be longer than maxDeliveredRowBytes.
std::optional<RowLayout> planRows(const RasterLayout& layout);

// The rules of the plan, in the order they are checked: the first that a layout breaks is why it is refused.
enum class RowPlanRefusal {
    none,
    negativeRowSizes,     // TOTALROWBYTES or RECORDSKIPBYTES below zero
    recordSkipPastRow,    // one band: RECORDSKIPBYTES longer than the row
    bandCount,            // NBANDS neither 1 nor 3
    negativeBandRow,      // three bands: BANDROWBYTES below zero
    recordSkipPastThird,  // three bands: RECORDSKIPBYTES longer than a third of the row
    rowTooLong,           // three bands: 3 x NCOLS longer than maxDeliveredRowBytes
};

// Why planRows refuses layout, naming the keys and their values; empty when it plans the rows.
std::string rowPlanRefusal(const RasterLayout& layout);

// How three bands lie in a row, from BAND_RGB: 1 or 123 (and a header without the key) red first, 3 or 321 blue
// first; nothing for any other code, which the reader refuses.
enum class BandOrder { redFirst, blueFirst };
inline constexpr std::int32_t defaultBandOrderCode = 123;
std::optional<BandOrder> bandOrderFor(std::int32_t code);

// Where row begins in the image file, as the reader's rows reach it one after the other: SKIPBYTES, then
// TOTALROWBYTES for each row before it. A host that owns the stream puts it there to start at that row. None when
// either key is negative.
std::optional<std::uint64_t> rowOffset(const RasterLayout& layout, std::uint32_t row);

// The bytes the module writes for one row of layout: one band's record, or three bytes per column.
inline std::uint32_t deliveredRowBytes(const RowLayout& layout) {
    return layout.bandCount == 1 ? layout.recordBytes : 3 * layout.columns;
}

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_ROW_PLAN_H
