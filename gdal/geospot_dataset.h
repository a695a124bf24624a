// A GeoSPOT image as a GDAL dataset: the module's reader behind it, one band or red, green and blue bands, one
// row per block; the side files, overviews and PAM values as GDAL's own raw readers keep them.
//
// The driver claims a file only where what it shows (samples, data type and signedness, colour table and
// interpretation, georeferencing and SRS, no-data, statistics, file list, metadata) is what GDAL's own reader of
// this header family (EHdr) shows, or where that reader is plainly wrong (padded rows, record skips, BAND_RGB,
// ".pal", sub-byte samples, side files in another letter case, headers it cannot read). Otherwise it declines
// without a word and GDAL's own reader opens the file, unless GeoSPOT is the one driver allowed: then it shows the
// module's reading and says how the two differ in a debug line.
#ifndef KASPOTRD_GDAL_GEOSPOT_DATASET_H
#define KASPOTRD_GDAL_GEOSPOT_DATASET_H

#include <gdal_pam.h>
#include <ogr_spatialref.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band_values.h"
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
    static constexpr const char* driverName = "GeoSPOT";

    // GDAL's cheap identification, from what the open information holds: FALSE unless the file is a ".bil"
    // with a header beside it among its siblings; else GDAL_IDENTIFY_UNKNOWN, since only the header's keys and
    // the module tell whether the driver shows the file.
    static int identify(GDALOpenInfo* openInfo);
    // The dataset, or null: silently for every file the driver cannot show exactly, so that GDAL's next driver
    // gets it; with a GDAL error that says why when GeoSPOT is the one driver allowed.
    static GDALDataset* open(GDALOpenInfo* openInfo);

    ~GeoSpotDataset() override;

    CPLErr GetGeoTransform(double* transform) override;
    const OGRSpatialReference* GetSpatialRef() const override;
    char** GetFileList() override;
    // Whole rows, unscaled, in the bands' type come straight from the module's rows (whole_rows.cpp); every
    // other request goes through the blocks.
    CPLErr IRasterIO(GDALRWFlag direction, int xOffset, int yOffset, int xSize, int ySize, void* buffer,
                     int bufferXSize, int bufferYSize, GDALDataType bufferType, int bandCount, BandMap bandMap,
                     GSpacing pixelSpace, GSpacing lineSpace, GSpacing bandSpace,
                     GDALRasterIOExtraArg* extraArg) override;

    const RowFormat& format() const { return format_; }
    // The delivered row, read from the file unless it is the latest one read; null after a GDAL error. The row
    // buffer is made on the first call; the stream is placed for the row unless it stands there already, after
    // the row before.
    const std::uint8_t* rowAt(int row);

private:
    static std::unique_ptr<GeoSpotDataset> openQuietly(GDALOpenInfo* openInfo);
    // Null with machineFault set when this machine cannot stage the image's side files.
    static std::unique_ptr<GeoSpotDataset> openImage(GDALOpenInfo* openInfo, std::string& machineFault);
    GeoSpotDataset(std::unique_ptr<host::OpenedImage> image, const RowFormat& format, CSLConstList siblings);
    // The side file with extension (".prj") beside the image while the open lasts: in GDAL's listing of the
    // image's folder, letter case aside, as the module finds its own. Where GDAL did not list the folder (one of
    // more entries than GDAL_READDIR_LIMIT_ON_OPEN, or GDAL_DISABLE_READDIR_ON_OPEN), by the two names GDAL's own
    // readers try then, the joined one and the one with a capital extension: a folder GDAL finds too large to
    // list is not listed here for each image either. The header is found as the module finds it, whatever the
    // folder.
    std::string sideFilePath(const char* extension) const;
    // The bands with their colours and statistics, headerText the header the keys came from; how GDAL's own
    // reader shows them otherwise, empty when alike.
    std::string addBands(const HeaderKeys& keys, const std::string& headerText);
    // The colour file the module read: its ".clr", else its ".pal", on the image's own path; empty for none.
    std::string moduleColourFile() const;
    void addResolutionMetadata();
    void readGeoreferencing(const HeaderKeys& keys);
    bool readWorldFile();
    // From the ".prj" file, else from the header's own projection lines; a geotransform in seconds of arc
    // (Units DS) is scaled to degrees, as GDAL's own reader scales it.
    void readSpatialReference(const HeaderKeys& keys);
    void noteSideFile(const std::string& path);

    std::unique_ptr<host::OpenedImage> image_;
    CPLStringList siblings_;  // GDAL's listing of the image's folder while the open lasts, empty without one
    RowFormat format_;
    std::vector<std::uint8_t> row_;
    int rowHeld_ = -1;
    int streamRow_ = -1;  // the row the stream stands at, after the latest row read; -1 when not known
    std::array<double, 6> transform_{0, 1, 0, 0, 0, 1};
    bool hasTransform_ = false;
    OGRSpatialReference spatialReference_;
    GDALColorTable colorTable_;
    std::vector<std::string> sideFiles_;  // the header, colour files, ".stx", ".prj" and world file, as found
};

class GeoSpotBand final : public GDALPamRasterBand {
public:
    GeoSpotBand(GeoSpotDataset* dataset, int bandNumber, GDALDataType type, const GDALColorTable* colorTable,
                std::optional<double> noData, BandStatistics statistics);

    CPLErr IReadBlock(int blockX, int blockY, void* image) override;
    // As the dataset's: whole rows past the block cache (whole_rows.cpp).
    CPLErr IRasterIO(GDALRWFlag direction, int xOffset, int yOffset, int xSize, int ySize, void* buffer,
                     int bufferXSize, int bufferYSize, GDALDataType bufferType, GSpacing pixelSpace, GSpacing lineSpace,
                     GDALRasterIOExtraArg* extraArg) override;
    GDALColorInterp GetColorInterpretation() override;
    GDALColorTable* GetColorTable() override;
    // A no-data value stored beside the image (".aux.xml") first, as GDAL's own readers let it stand; else the
    // header's.
    double GetNoDataValue(int* hasNoData) override;
    // As GDAL's own reader: the ".stx" file's or the header's values first, then those stored beside the image
    // or computed; statistics computed then stand for the minimum and maximum too.
    double GetMinimum(int* success) override;
    double GetMaximum(int* success) override;
    CPLErr GetStatistics(int approxOK, int force, double* minimum, double* maximum, double* mean,
                         double* standardDeviation) override;

private:
    const GDALColorTable* colorTable_;
    std::optional<double> noData_;
    BandStatistics statistics_;
};

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_GEOSPOT_DATASET_H
