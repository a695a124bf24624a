// Whole-row read requests answered straight from the module's rows into the caller's buffer, past GDAL's
// one-row block cache: each row is read once for all the bands asked for, and its samples land where the
// caller's spacing puts them. Any other request goes through the blocks, as GDAL's default does it, and a block
// read of a three-band row fills the row's blocks of all three bands.
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "whole_rows.h"

#include "geospot_dataset.h"
#include "host/printable_text.h"
#include "split_triplets.h"

namespace kaspotrd::gdal {

namespace {

// One band of a request: its sample in a delivered row (0; or 0 red, 1 green, 2 blue) and where the first
// requested row of it goes in the caller's buffer.
struct BandTarget {
    std::uint32_t sample = 0;
    GByte* firstRow = nullptr;
};

// How a request's rows are laid out in the caller's buffer, decided once for the whole request.
enum class RowCopy {
    triplets,    // the three bands in their order, pixel-interleaved: each delivered row as it is
    bandPlanes,  // the three bands, each band's samples side by side: the triplets split
    bandByBand,  // anything else: one band after another, each at the caller's pixel spacing
};

struct WholeRowRequest {
    int firstRow = 0;
    int rowCount = 0;
    GSpacing pixelSpace = 0;
    GSpacing lineSpace = 0;
    std::vector<BandTarget> bands;
    RowCopy copy = RowCopy::bandByBand;
};

enum class WindowFit {
    outside,    // not within the raster: refused
    wholeRows,  // the driver's own path
    other,      // GDAL's default path
};

int sampleBytes(const RowFormat& format) { return format.sampleType == SampleType::byte ? 1 : 2; }

bool windowWithin(int offset, int size, int rasterSize) {
    return offset >= 0 && size >= 0 && size <= rasterSize && offset <= rasterSize - size;
}

WindowFit fitWindow(GDALDataset& dataset, GDALRWFlag direction, int xOffset, int yOffset, int xSize, int ySize,
                    int bufferXSize, int bufferYSize, GDALDataType bufferType) {
    const int width = dataset.GetRasterXSize();
    if (!windowWithin(xOffset, xSize, width) || !windowWithin(yOffset, ySize, dataset.GetRasterYSize())) {
        return WindowFit::outside;
    }
    const bool wholeRows = direction == GF_Read && xOffset == 0 && xSize == width && ySize > 0 &&
                           bufferXSize == xSize && bufferYSize == ySize;
    const bool ownType = bufferType == dataset.GetRasterBand(1)->GetRasterDataType();
    return wholeRows && ownType ? WindowFit::wholeRows : WindowFit::other;
}

CPLErr refuseWindow(GDALDataset& dataset, int xOffset, int yOffset, int xSize, int ySize) {
    CPLError(CE_Failure, CPLE_IllegalArg, "GeoSPOT: the window %d,%d of %d by %d is not within %s's %d by %d", xOffset,
             yOffset, xSize, ySize, host::printableText(dataset.GetDescription()).c_str(), dataset.GetRasterXSize(),
             dataset.GetRasterYSize());
    return CE_Failure;
}

bool samplesInOrder(const std::vector<BandTarget>& bands) {
    for (std::size_t index = 0; index < bands.size(); ++index) {
        if (bands[index].sample != index) {
            return false;
        }
    }
    return true;
}

bool eachSampleOnce(const std::vector<BandTarget>& bands) {
    bool seen[3] = {false, false, false};
    for (const BandTarget& band : bands) {
        if (seen[band.sample]) {
            return false;
        }
        seen[band.sample] = true;
    }
    return true;
}

// Whether the bands' rows of samples side by side, width bytes each, lie apart in the caller's buffer.
bool rowsApart(const std::vector<BandTarget>& bands, std::uint32_t width) {
    for (std::size_t first = 0; first < bands.size(); ++first) {
        for (std::size_t second = first + 1; second < bands.size(); ++second) {
            GSpacing distance = bands[first].firstRow - bands[second].firstRow;
            if (distance < width && -distance < width) {
                return false;
            }
        }
    }
    return true;
}

RowCopy chooseRowCopy(const RowFormat& format, const WholeRowRequest& request) {
    if (format.bandCount != 3 || request.bands.size() != 3) {
        return RowCopy::bandByBand;
    }
    const std::vector<BandTarget>& bands = request.bands;
    if (request.pixelSpace == 3 && samplesInOrder(bands) && bands[1].firstRow == bands[0].firstRow + 1 &&
        bands[2].firstRow == bands[0].firstRow + 2) {
        return RowCopy::triplets;
    }
    if (request.pixelSpace == 1 && eachSampleOnce(bands) && rowsApart(bands, format.width)) {
        return RowCopy::bandPlanes;
    }
    return RowCopy::bandByBand;
}

// Samples of sampleSize bytes, side by side in samples, spread to target at pixelSpace bytes apart.
void spreadSamples(const std::uint8_t* samples, std::uint32_t count, int sampleSize, GByte* target,
                   GSpacing pixelSpace) {
    for (std::uint32_t column = 0; column < count; ++column) {
        std::memcpy(target + column * pixelSpace, samples + std::size_t{column} * sampleSize,
                    static_cast<std::size_t>(sampleSize));
    }
}

// Puts the samples of one delivered row into the request's row index.
class RowScatter {
public:
    RowScatter(const RowFormat& format, const WholeRowRequest& request)
        : format_(format), request_(request), sampleSize_(sampleBytes(format)) {
        if (request.copy == RowCopy::bandByBand) {
            spaced_.resize(std::size_t{format.width} * static_cast<std::size_t>(sampleSize_));
        }
    }

    void scatter(const std::uint8_t* row, int index) {
        const GSpacing lineOffset = index * request_.lineSpace;
        switch (request_.copy) {
            case RowCopy::triplets:
                std::memcpy(request_.bands[0].firstRow + lineOffset, row, format_.deliveredBytes);
                return;
            case RowCopy::bandPlanes:
                splitIntoPlanes(row, lineOffset);
                return;
            case RowCopy::bandByBand:
                break;
        }
        for (const BandTarget& band : request_.bands) {
            GByte* target = band.firstRow + lineOffset;
            if (request_.pixelSpace == sampleSize_ && reinterpret_cast<std::uintptr_t>(target) % sampleSize_ == 0) {
                extractBand(format_, row, band.sample, target);
            } else {
                extractBand(format_, row, band.sample, spaced_.data());
                spreadSamples(spaced_.data(), format_.width, sampleSize_, target, request_.pixelSpace);
            }
        }
    }

private:
    void splitIntoPlanes(const std::uint8_t* row, GSpacing lineOffset) {
        GByte* planes[3] = {nullptr, nullptr, nullptr};
        for (const BandTarget& band : request_.bands) {
            planes[band.sample] = band.firstRow + lineOffset;
        }
        split_(row, planes[0], planes[1], planes[2], format_.width);
    }

    const RowFormat& format_;
    const WholeRowRequest& request_;
    const int sampleSize_;
    std::vector<std::uint8_t> spaced_;  // one band's samples, before they are spread or where unaligned
    SplitFunction split_ = bestSplitTriplets();
};

bool reportProgress(GDALRasterIOExtraArg* extraArg, int rowsDone, int rowCount) {
    if (extraArg == nullptr || extraArg->pfnProgress == nullptr ||
        extraArg->pfnProgress(static_cast<double>(rowsDone) / rowCount, "", extraArg->pProgressData) != FALSE) {
        return true;
    }
    CPLError(CE_Failure, CPLE_UserInterrupt, "User terminated");
    return false;
}

CPLErr readWholeRows(GeoSpotDataset& dataset, const WholeRowRequest& request, GDALRasterIOExtraArg* extraArg) {
    try {
        RowScatter scatter(dataset.format(), request);
        for (int index = 0; index < request.rowCount; ++index) {
            const std::uint8_t* row = dataset.rowAt(request.firstRow + index);
            if (row == nullptr) {
                return CE_Failure;
            }
            scatter.scatter(row, index);
            if (!reportProgress(extraArg, index + 1, request.rowCount)) {
                return CE_Failure;
            }
        }
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "GeoSPOT: out of memory reading %s",
                 host::printableText(dataset.GetDescription()).c_str());
        return CE_Failure;
    }
    return CE_None;
}

// A block of the row for band, to be filled, or null when GDAL holds one already (or has no memory for it).
GDALRasterBlock* newRowBlock(GDALRasterBand& band, int row) {
    if (GDALRasterBlock* held = band.TryGetLockedBlockRef(0, row)) {
        held->DropLock();
        return nullptr;
    }
    return band.GetLockedBlockRef(0, row, TRUE);
}

}  // namespace

void fillRowBlocks(GDALDataset& dataset, const RowFormat& format, const std::uint8_t* row, int rowIndex, int bandNumber,
                   void* block) {
    // As GDAL's TIFF driver does for pixel-interleaved files: only when the cache holds a row of every band.
    if (format.bandCount != 3 || GIntBig{format.width} * 3 >= GDALGetCacheMax64()) {
        extractBand(format, row, static_cast<std::uint32_t>(bandNumber - 1), block);
        return;
    }
    std::array<GDALRasterBlock*, 3> filled{};
    std::array<std::uint8_t*, 3> planes{};
    for (int index = 0; index < 3; ++index) {
        if (index == bandNumber - 1) {
            planes[index] = static_cast<std::uint8_t*>(block);
            continue;
        }
        filled[index] = newRowBlock(*dataset.GetRasterBand(index + 1), rowIndex);
        planes[index] = filled[index] != nullptr ? static_cast<std::uint8_t*>(filled[index]->GetDataRef()) : nullptr;
    }
    if (planes[0] != nullptr && planes[1] != nullptr && planes[2] != nullptr) {
        bestSplitTriplets()(row, planes[0], planes[1], planes[2], format.width);
    } else {
        for (std::uint32_t index = 0; index < 3; ++index) {
            if (planes[index] != nullptr) {
                extractBand(format, row, index, planes[index]);
            }
        }
    }
    for (GDALRasterBlock* other : filled) {
        if (other != nullptr) {
            other->DropLock();
        }
    }
}

CPLErr GeoSpotDataset::IRasterIO(GDALRWFlag direction, int xOffset, int yOffset, int xSize, int ySize, void* buffer,
                                 int bufferXSize, int bufferYSize, GDALDataType bufferType, int bandCount,
                                 BandMap bandMap, GSpacing pixelSpace, GSpacing lineSpace, GSpacing bandSpace,
                                 GDALRasterIOExtraArg* extraArg) {
    switch (fitWindow(*this, direction, xOffset, yOffset, xSize, ySize, bufferXSize, bufferYSize, bufferType)) {
        case WindowFit::outside:
            return refuseWindow(*this, xOffset, yOffset, xSize, ySize);
        case WindowFit::other:
            return GDALPamDataset::IRasterIO(direction, xOffset, yOffset, xSize, ySize, buffer, bufferXSize,
                                             bufferYSize, bufferType, bandCount, bandMap, pixelSpace, lineSpace,
                                             bandSpace, extraArg);
        case WindowFit::wholeRows:
            break;
    }
    WholeRowRequest request{yOffset, ySize, pixelSpace, lineSpace, {}, RowCopy::bandByBand};
    request.bands.reserve(static_cast<std::size_t>(bandCount));
    for (int index = 0; index < bandCount; ++index) {
        if (bandMap[index] < 1 || bandMap[index] > nBands) {
            CPLError(CE_Failure, CPLE_IllegalArg, "GeoSPOT: %s has no band %d",
                     host::printableText(GetDescription()).c_str(), bandMap[index]);
            return CE_Failure;
        }
        request.bands.push_back(
            {static_cast<std::uint32_t>(bandMap[index] - 1), static_cast<GByte*>(buffer) + index * bandSpace});
    }
    request.copy = chooseRowCopy(format_, request);
    return readWholeRows(*this, request, extraArg);
}

CPLErr GeoSpotBand::IRasterIO(GDALRWFlag direction, int xOffset, int yOffset, int xSize, int ySize, void* buffer,
                              int bufferXSize, int bufferYSize, GDALDataType bufferType, GSpacing pixelSpace,
                              GSpacing lineSpace, GDALRasterIOExtraArg* extraArg) {
    auto& dataset = *static_cast<GeoSpotDataset*>(poDS);
    switch (fitWindow(dataset, direction, xOffset, yOffset, xSize, ySize, bufferXSize, bufferYSize, bufferType)) {
        case WindowFit::outside:
            return refuseWindow(dataset, xOffset, yOffset, xSize, ySize);
        case WindowFit::other:
            return GDALPamRasterBand::IRasterIO(direction, xOffset, yOffset, xSize, ySize, buffer, bufferXSize,
                                                bufferYSize, bufferType, pixelSpace, lineSpace, extraArg);
        case WindowFit::wholeRows:
            break;
    }
    WholeRowRequest request{yOffset,
                            ySize,
                            pixelSpace,
                            lineSpace,
                            {{static_cast<std::uint32_t>(nBand - 1), static_cast<GByte*>(buffer)}},
                            RowCopy::bandByBand};
    return readWholeRows(dataset, request, extraArg);
}

}  // namespace kaspotrd::gdal
