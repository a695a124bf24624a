// A GeoSPOT image as a GDAL dataset.
#include "geospot_dataset.h"

#include <cpl_string.h>

#include <cstring>
#include <new>
#include <string>

#include "module_library.h"
#include "whole_rows.h"

namespace kaspotrd::gdal {

namespace {

// The module's colour map, or the grey ramp when it lends none, as a GDAL colour table.
void copyColorMap(const host::Palette& palette, GDALColorTable& table) {
    for (std::uint32_t index = 0; index < kaColorMapEntries; ++index) {
        const KaColorEntry& colour = palette[index];
        GDALColorEntry entry{colour.red, colour.green, colour.blue, 255};
        table.SetColorEntry(static_cast<int>(index), &entry);
    }
}

GDALDataType gdalType(SampleType type) {
    switch (type) {
        case SampleType::uint16:
            return GDT_UInt16;
        case SampleType::int16:
            return GDT_Int16;
        case SampleType::byte:
            break;
    }
    return GDT_Byte;
}

bool hasBilExtension(const char* path) { return EQUAL(CPLGetExtension(path), "bil"); }

GDALDataset* refuse(const char* path, const std::string& why) {
    CPLError(CE_Failure, CPLE_OpenFailed, "GeoSPOT: cannot show %s: %s", path, why.c_str());
    return nullptr;
}

// The image, recognised by the module, or null when the file is not the module's.
std::unique_ptr<host::OpenedImage> recognise(GDALOpenInfo* openInfo) {
    if (!openInfo->bStatOK || openInfo->bIsDirectory || !hasBilExtension(openInfo->pszFilename)) {
        return nullptr;
    }
    host::Failure failure;
    const host::LoadedModule* module = processModule(failure);
    std::unique_ptr<host::OpenedImage> image =
        module != nullptr ? host::OpenedImage::recognise(*module, openInfo->pszFilename, failure) : nullptr;
    if (!image && failure.status == host::Status::moduleUnusable) {
        CPLDebug("GeoSPOT", "%s", failure.message.c_str());
    }
    return image;
}

}  // namespace

int GeoSpotDataset::identify(GDALOpenInfo* openInfo) { return recognise(openInfo) != nullptr ? TRUE : FALSE; }

GDALDataset* GeoSpotDataset::open(GDALOpenInfo* openInfo) {
    try {
        return openImage(openInfo);
    } catch (const std::bad_alloc&) {
        // A row buffer or a header copy too large for the memory left.
        CPLError(CE_Failure, CPLE_OutOfMemory, "GeoSPOT: out of memory opening %s", openInfo->pszFilename);
        return nullptr;
    }
}

GDALDataset* GeoSpotDataset::openImage(GDALOpenInfo* openInfo) {
    std::unique_ptr<host::OpenedImage> image = recognise(openInfo);
    if (!image) {
        return nullptr;
    }
    const char* path = openInfo->pszFilename;
    if (openInfo->eAccess == GA_Update) {
        return refuse(path, "the driver reads only");
    }
    host::Failure failure;
    if (!image->openReader(failure)) {
        return refuse(path, failure.message);
    }
    std::string why;
    std::string headerPath = host::sideFilePath(path, ".hdr");
    std::optional<HeaderKeys> keys = !headerPath.empty() ? readHeaderKeys(headerPath, why) : std::nullopt;
    std::optional<RowFormat> planned = keys ? planRowFormat(image->tags(), *keys, why) : std::nullopt;
    if (!planned) {
        return refuse(path, !headerPath.empty() ? why : "its path is too long for a header path");
    }
    if (planned->fileSize() != image->stream().size()) {
        return refuse(path, "the header describes " + std::to_string(planned->fileSize()) + " bytes, the file has " +
                                std::to_string(image->stream().size()));
    }
    std::unique_ptr<GeoSpotDataset> dataset(new GeoSpotDataset(std::move(image), *planned));
    dataset->SetDescription(path);
    dataset->addBands(*keys);
    dataset->addResolutionMetadata();
    dataset->readGeoreferencing(*keys);
    dataset->TryLoadXML();
    return dataset.release();
}

GeoSpotDataset::GeoSpotDataset(std::unique_ptr<host::OpenedImage> image, const RowFormat& format)
    : image_(std::move(image)), format_(format), row_(format.deliveredBytes) {
    nRasterXSize = static_cast<int>(format.width);
    nRasterYSize = static_cast<int>(format.height);
    eAccess = GA_ReadOnly;
    spatialReference_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

GeoSpotDataset::~GeoSpotDataset() { FlushCache(true); }

void GeoSpotDataset::addBands(const HeaderKeys& keys) {
    GDALDataType type = gdalType(format_.sampleType);
    const GDALColorTable* palette = nullptr;
    if (format_.bandCount == 1 && format_.bits <= 8) {
        copyColorMap(image_->palette(), colorTable_);
        palette = &colorTable_;
    }
    for (int band = 1; band <= static_cast<int>(format_.bandCount); ++band) {
        auto* rasterBand = new GeoSpotBand(this, band, type, palette, keys.noData);
        if (format_.bits < 8) {
            rasterBand->SetMetadataItem("NBITS", std::to_string(format_.bits).c_str(), "IMAGE_STRUCTURE");
        }
        SetBand(band, rasterBand);
    }
    if (format_.bandCount == 3) {
        SetMetadataItem("INTERLEAVE", "PIXEL", "IMAGE_STRUCTURE");
    }
}

// The module's resolution tags, named as GDAL's TIFF driver names them.
void GeoSpotDataset::addResolutionMetadata() {
    static const char* const unitNames[] = {"", "1 (unitless)", "2 (pixels/inch)", "3 (pixels/cm)"};
    const host::ImageTags& tags = image_->tags();
    SetMetadataItem("TIFFTAG_XRESOLUTION", CPLSPrintf("%.9g", tags.xResolution.value_or(0.0F)));
    SetMetadataItem("TIFFTAG_YRESOLUTION", CPLSPrintf("%.9g", tags.yResolution.value_or(0.0F)));
    std::uint32_t unit = tags.resolutionUnit.value_or(kaResolutionUnitNone);
    if (unit >= kaResolutionUnitNone && unit <= kaResolutionUnitCentimetre) {
        SetMetadataItem("TIFFTAG_RESOLUTIONUNIT", unitNames[unit]);
    }
}

// As GDAL's own reader of this header family: ULXMAP and ULYMAP give the centre of the upper-left pixel; with
// all four keys at their defaults, a world file beside the image; the spatial reference from a ".prj" file.
void GeoSpotDataset::readGeoreferencing(const HeaderKeys& keys) {
    const char* path = GetDescription();
    if (keys.upperLeftX != 0.5 || keys.upperLeftY != 0.5 || keys.pixelWidth != 1.0 || keys.pixelHeight != 1.0) {
        transform_ = {keys.upperLeftX - keys.pixelWidth * 0.5,
                      keys.pixelWidth,
                      0.0,
                      keys.upperLeftY + keys.pixelHeight * 0.5,
                      0.0,
                      -keys.pixelHeight};
        hasTransform_ = true;
    } else {
        hasTransform_ = GDALReadWorldFile(path, nullptr, transform_.data()) != FALSE ||
                        GDALReadWorldFile(path, "wld", transform_.data()) != FALSE;
    }
    std::string projectionPath = host::sideFilePath(path, ".prj");
    VSIStatBufL status{};
    if (projectionPath.empty() || VSIStatL(projectionPath.c_str(), &status) != 0) {
        return;
    }
    char** lines = CSLLoad(projectionPath.c_str());
    if (lines != nullptr && spatialReference_.importFromESRI(lines) != OGRERR_NONE) {
        spatialReference_.Clear();
    }
    CSLDestroy(lines);
}

CPLErr GeoSpotDataset::GetGeoTransform(double* transform) {
    std::memcpy(transform, transform_.data(), sizeof(double) * transform_.size());
    return hasTransform_ ? CE_None : CE_Failure;
}

const OGRSpatialReference* GeoSpotDataset::GetSpatialRef() const {
    return spatialReference_.IsEmpty() ? nullptr : &spatialReference_;
}

const std::uint8_t* GeoSpotDataset::rowAt(int row) {
    if (row == rowHeld_) {
        return row_.data();
    }
    rowHeld_ = -1;
    // Row 0 places the stream itself, and a row read leaves the stream at the next one: rows read in order
    // continue from where the stream stands.
    if (row != 0 && row != streamRow_) {
        image_->stream().placeAt(format_.rowOffset(static_cast<std::uint32_t>(row)));
    }
    streamRow_ = -1;
    image_->stream().guardBuffer(row_.data(), row_.size());
    if (!image_->readRow(static_cast<std::uint32_t>(row), row_.data())) {
        CPLError(CE_Failure, CPLE_FileIO, "GeoSPOT: row %d of %s could not be read: the file ends before it or fails",
                 row, GetDescription());
        return nullptr;
    }
    rowHeld_ = row;
    streamRow_ = row + 1;
    return row_.data();
}

GeoSpotBand::GeoSpotBand(GeoSpotDataset* dataset, int bandNumber, GDALDataType type, const GDALColorTable* colorTable,
                         std::optional<double> noData)
    : colorTable_(colorTable), noData_(noData) {
    poDS = dataset;
    nBand = bandNumber;
    eDataType = type;
    nBlockXSize = dataset->GetRasterXSize();
    nBlockYSize = 1;
}

CPLErr GeoSpotBand::IReadBlock(int /*blockX*/, int blockY, void* image) {
    auto* dataset = static_cast<GeoSpotDataset*>(poDS);
    const std::uint8_t* row = dataset->rowAt(blockY);
    if (row == nullptr) {
        return CE_Failure;
    }
    fillRowBlocks(*dataset, dataset->format(), row, blockY, nBand, image);
    return CE_None;
}

GDALColorInterp GeoSpotBand::GetColorInterpretation() {
    if (poDS->GetRasterCount() == 3) {
        static const GDALColorInterp colours[] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
        return colours[nBand - 1];
    }
    return colorTable_ != nullptr ? GCI_PaletteIndex : GCI_GrayIndex;
}

GDALColorTable* GeoSpotBand::GetColorTable() { return const_cast<GDALColorTable*>(colorTable_); }

double GeoSpotBand::GetNoDataValue(int* hasNoData) {
    if (hasNoData != nullptr) {
        *hasNoData = noData_ ? TRUE : FALSE;
    }
    return noData_.value_or(0.0);
}

}  // namespace kaspotrd::gdal
