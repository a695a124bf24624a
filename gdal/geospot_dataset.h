// A GeoSPOT image as a GDAL dataset: the module's reader behind it, one palette band or red, green and blue
// bands, one row per block.
#ifndef KASPOTRD_GDAL_GEOSPOT_DATASET_H
#define KASPOTRD_GDAL_GEOSPOT_DATASET_H

#include <gdal_pam.h>
#include <ogr_spatialref.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/opened_image.h"
#include "row_format.h"

namespace kaspotrd::gdal {

// The band list of a dataset's IRasterIO, whose constness changed between GDAL versions.
#ifdef BANDMAP_TYPE
using BandMap = BANDMAP_TYPE;
#else
using BandMap = int*;
#endif

class GeoSpotDataset final : public GDALPamDataset {
public:
    // Whether the module recognises the file: GDAL's identification.
    static int identify(GDALOpenInfo* openInfo);
    // The dataset, or null: silently when the module does not recognise the file, with a GDAL error when it
    // does but the image cannot be shown rightly.
    static GDALDataset* open(GDALOpenInfo* openInfo);

    ~GeoSpotDataset() override;

    CPLErr GetGeoTransform(double* transform) override;
    const OGRSpatialReference* GetSpatialRef() const override;
    // Whole rows, unscaled, in the bands' type come straight from the module's rows (whole_rows.cpp); every
    // other request goes through the blocks.
    CPLErr IRasterIO(GDALRWFlag direction, int xOffset, int yOffset, int xSize, int ySize, void* buffer,
                     int bufferXSize, int bufferYSize, GDALDataType bufferType, int bandCount, BandMap bandMap,
                     GSpacing pixelSpace, GSpacing lineSpace, GSpacing bandSpace,
                     GDALRasterIOExtraArg* extraArg) override;

    const RowFormat& format() const { return format_; }
    // The delivered row, read from the file unless it is the latest one read; null after a GDAL error. The stream
    // is placed for the row unless it stands there already, after the row before.
    const std::uint8_t* rowAt(int row);

private:
    static GDALDataset* openImage(GDALOpenInfo* openInfo);
    GeoSpotDataset(std::unique_ptr<host::OpenedImage> image, const RowFormat& format);
    void addBands(const HeaderKeys& keys);
    void addResolutionMetadata();
    void readGeoreferencing(const HeaderKeys& keys);

    std::unique_ptr<host::OpenedImage> image_;
    RowFormat format_;
    std::vector<std::uint8_t> row_;
    int rowHeld_ = -1;
    int streamRow_ = -1;  // the row the stream stands at, after the latest row read; -1 when not known
    std::array<double, 6> transform_{0, 1, 0, 0, 0, 1};
    bool hasTransform_ = false;
    OGRSpatialReference spatialReference_;
    GDALColorTable colorTable_;
};

class GeoSpotBand final : public GDALPamRasterBand {
public:
    GeoSpotBand(GeoSpotDataset* dataset, int bandNumber, GDALDataType type, const GDALColorTable* colorTable,
                std::optional<double> noData);

    CPLErr IReadBlock(int blockX, int blockY, void* image) override;
    // As the dataset's: whole rows past the block cache (whole_rows.cpp).
    CPLErr IRasterIO(GDALRWFlag direction, int xOffset, int yOffset, int xSize, int ySize, void* buffer,
                     int bufferXSize, int bufferYSize, GDALDataType bufferType, GSpacing pixelSpace, GSpacing lineSpace,
                     GDALRasterIOExtraArg* extraArg) override;
    GDALColorInterp GetColorInterpretation() override;
    GDALColorTable* GetColorTable() override;
    double GetNoDataValue(int* hasNoData) override;

private:
    const GDALColorTable* colorTable_;
    std::optional<double> noData_;
};

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_GEOSPOT_DATASET_H
