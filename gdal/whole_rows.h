// How the driver answers reads from the module's rows: whole-row requests straight into the caller's buffer
// (the IRasterIO overrides of GeoSpotDataset and GeoSpotBand), and the blocks of all three bands of a row at once.
#ifndef KASPOTRD_GDAL_WHOLE_ROWS_H
#define KASPOTRD_GDAL_WHOLE_ROWS_H

#include <gdal_priv.h>

#include <cstdint>

#include "row_format.h"

namespace kaspotrd::gdal {

// Band bandNumber's block of the delivered row (IReadBlock) into block. A three-band row comes from the module
// for all three bands at once, so the other two bands' blocks of the row are filled in GDAL's cache too, where
// it does not hold them yet and has room for them: a caller that reads one band after another reads each row once.
void fillRowBlocks(GDALDataset& dataset, const RowFormat& format, const std::uint8_t* row, int rowIndex, int bandNumber,
                   void* block);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_WHOLE_ROWS_H
