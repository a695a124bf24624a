// A GeoSPOT image as a GDAL dataset.
#include "geospot_dataset.h"

#include <cpl_string.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host/palette.h"
#include "host/printable_text.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/row_plan.h"
#include "kaspotrd_rules/side_files.h"
#include "kaspotrd_rules/spatial_keys.h"
#include "module_library.h"
#include "virtual_image.h"
#include "vsi/side_text.h"
#include "whole_rows.h"

namespace kaspotrd::gdal {

namespace {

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

// Signed bytes as GDAL's own reader of this header family gives them: a type of their own from GDAL 3.7 on, bytes
// marked PIXELTYPE=SIGNEDBYTE before.
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 7, 0)
GDALDataType bandType(const RowFormat& format, bool signedBytes) {
    return format.bits == 8 && signedBytes ? GDT_Int8 : gdalType(format.sampleType);
}
constexpr bool signedBytesMarked = false;
#else
GDALDataType bandType(const RowFormat& format, bool) { return gdalType(format.sampleType); }
constexpr bool signedBytesMarked = true;
#endif

// text's lines as GDAL's own readers load a text file (CSLLoad): through an in-memory file, so that line ends
// and zero bytes go as they go there.
CPLStringList linesAsGdalReads(std::string text) {
    const std::string memoryPath = CPLSPrintf("/vsimem/geospot_lines_%p.txt", static_cast<void*>(&text));
    VSIFCloseL(VSIFileFromMemBuffer(memoryPath.c_str(), reinterpret_cast<GByte*>(text.data()),
                                    static_cast<vsi_l_offset>(text.size()), FALSE));
    CPLStringList lines(CSLLoad(memoryPath.c_str()));
    VSIUnlink(memoryPath.c_str());
    return lines;
}

// lines as the rules library takes a text file's lines.
std::vector<std::string> lineList(const CPLStringList& lines) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        list.emplace_back(lines[i]);
    }
    return list;
}

// Whether the header's BAND_RGB stores the blue band first, as the module reads it.
bool blueFirst(const std::string& headerText) {
    std::int32_t code = rules::defaultBandOrderCode;
    rules::findLong("BAND_RGB", headerText.c_str(), static_cast<std::int32_t>(headerText.size()), code);
    return rules::bandOrderFor(code) == rules::BandOrder::blueFirst;
}

bool hasBilExtension(const char* path) { return EQUAL(CPLGetExtension(path), "bil"); }

// Whether the user named this driver alone (gdalinfo -if GeoSPOT, allowed_drivers=["GeoSPOT"]).
bool onlyDriverAllowed(const GDALOpenInfo* openInfo) {
    const char* const* allowed = openInfo->papszAllowedDrivers;
    return allowed != nullptr && CSLCount(allowed) == 1 && EQUAL(allowed[0], GeoSpotDataset::driverName);
}

// Leaves the file to GDAL's next driver; an error stops GDAL's search, so the reason is said only to a user who
// asked for this driver alone.
GDALDataset* decline(const GDALOpenInfo* openInfo, const std::string& why, CPLErrorNum kind = CPLE_OpenFailed) {
    if (onlyDriverAllowed(openInfo)) {
        CPLError(CE_Failure, kind, "GeoSPOT: cannot show %s: %s", host::printableText(openInfo->pszFilename).c_str(),
                 host::printableText(why).c_str());
    } else {
        CPLDebug(GeoSpotDataset::driverName, "left to other drivers: %s: %s",
                 host::printableText(openInfo->pszFilename).c_str(), host::printableText(why).c_str());
    }
    return nullptr;
}

std::unique_ptr<GeoSpotDataset> declined(const GDALOpenInfo* openInfo, const std::string& why) {
    decline(openInfo, why);
    return nullptr;
}

// The image recognised by the module: on a virtual path over a stream through GDAL, its side files staged.
RecognisedImage recognise(GDALOpenInfo* openInfo, host::Failure& failure) {
    const host::LoadedModule* module = processModule(failure);
    if (module == nullptr) {
        return {};
    }
    if (isVirtualPath(openInfo->pszFilename)) {
        return recogniseVirtualImage(*module, openInfo, failure);
    }
    RecognisedImage onDisk;
    onDisk.image = host::OpenedImage::recognise(*module, openInfo->pszFilename, failure);
    return onDisk;
}

}  // namespace

int GeoSpotDataset::identify(GDALOpenInfo* openInfo) {
    if (!openInfo->bStatOK || openInfo->bIsDirectory || !hasBilExtension(openInfo->pszFilename)) {
        return FALSE;
    }
    // Without a listing (GDAL_DISABLE_READDIR_ON_OPEN), the open looks for the header itself.
    CSLConstList siblings = openInfo->GetSiblingFiles();
    if (siblings != nullptr && findVirtualSideFile(openInfo->pszFilename, rules::headerExtension, siblings).empty()) {
        return FALSE;
    }
    return GDAL_IDENTIFY_UNKNOWN;
}

GDALDataset* GeoSpotDataset::open(GDALOpenInfo* openInfo) {
    if (identify(openInfo) == FALSE) {
        return nullptr;
    }
    if (openInfo->eAccess == GA_Update) {
        return decline(openInfo, "the driver reads only; open it read-only", CPLE_NotSupported);
    }
    std::unique_ptr<GeoSpotDataset> dataset = openQuietly(openInfo);
    if (!dataset) {
        return nullptr;
    }
    // Without the listing GDAL's PAM loads the ".aux.xml" only when it is a regular file (as for GDAL's own
    // readers, which pass none); given the listing it would open a listed FIFO and wait on it for good.
    dataset->TryLoadXML();
    dataset->oOvManager.Initialize(dataset.get(), openInfo->pszFilename, openInfo->GetSiblingFiles());
    return dataset.release();
}

// What goes wrong on the way (GDAL's file layer failing to read a side file, say) is said only to a user who
// asked for this driver alone: an error left pending would end GDAL's search for another driver. A fault of
// this machine is an error whoever asked: GDAL's own reader would show the image otherwise than the driver
// does on every other machine (BAND_RGB ignored), so the search ends there.
std::unique_ptr<GeoSpotDataset> GeoSpotDataset::openQuietly(GDALOpenInfo* openInfo) {
    const bool alone = onlyDriverAllowed(openInfo);
    if (!alone) {
        CPLPushErrorHandler(CPLQuietErrorHandler);
    }
    std::unique_ptr<GeoSpotDataset> dataset;
    std::string machineFault;
    try {
        dataset = openImage(openInfo, machineFault);
    } catch (const std::bad_alloc&) {
        decline(openInfo, "out of memory", CPLE_OutOfMemory);
    }
    if (!alone) {
        CPLPopErrorHandler();
        if (!dataset) {
            CPLErrorReset();
        }
    }
    if (!machineFault.empty()) {
        CPLError(CE_Failure, CPLE_FileIO, "GeoSPOT: cannot open %s: %s",
                 host::printableText(openInfo->pszFilename).c_str(), host::printableText(machineFault).c_str());
    }
    return dataset;
}

std::unique_ptr<GeoSpotDataset> GeoSpotDataset::openImage(GDALOpenInfo* openInfo, std::string& machineFault) {
    const char* path = openInfo->pszFilename;
    host::Failure failure;
    RecognisedImage recognised = recognise(openInfo, failure);
    host::OpenedImage* image = recognised.image.get();
    if (!recognised.machineFault.empty()) {
        machineFault = recognised.machineFault;
        return nullptr;
    }
    if (image == nullptr) {
        return declined(openInfo, failure.message);
    }
    std::string why;
    // On a virtual path the keys come from the copy of the header the module read, the file list names the
    // header itself.
    const bool onVirtualPath = recognised.staged != nullptr;
    std::string headerPath = onVirtualPath
                                 ? findVirtualSideFile(path, rules::headerExtension, openInfo->GetSiblingFiles())
                                 : rules::existingSidePath(path, rules::headerExtension).value_or(std::string());
    const std::string headerSource = onVirtualPath ? recognised.staged->stagedCopy(rules::headerExtension) : headerPath;
    // Read once, for the keys here and for the statistics with the bands.
    const std::optional<std::string> headerText = readSideText(headerSource, why);
    std::optional<HeaderKeys> keys =
        headerText ? scanHeaderKeys(headerText->c_str(), static_cast<std::int32_t>(headerText->size()), why)
                   : std::nullopt;
    if (!keys) {
        return declined(openInfo, why);
    }
    if (!keys->layoutDifference.empty()) {
        if (!onlyDriverAllowed(openInfo)) {
            return declined(openInfo, keys->layoutDifference);
        }
        CPLDebug(driverName, "%s shown as the module reads it: %s", host::printableText(path).c_str(),
                 host::printableText(keys->layoutDifference).c_str());
    }
    if (!image->openReader(failure)) {
        return declined(openInfo, failure.message);
    }
    // Nothing reads the copies again (the reader's colour map is copied out at its open): they go now rather
    // than at the close, so that a process killed while the dataset is open leaves none behind.
    recognised.staged.reset();
    std::optional<RowFormat> planned = planRowFormat(*image, *keys, why);
    if (!planned) {
        return declined(openInfo, why);
    }
    if (planned->fileSize() != image->stream().size()) {
        return declined(openInfo, "the header describes " + std::to_string(planned->fileSize()) +
                                      " bytes, the file has " + std::to_string(image->stream().size()));
    }
    std::unique_ptr<GeoSpotDataset> dataset(
        new GeoSpotDataset(std::move(recognised.image), *planned, openInfo->GetSiblingFiles()));
    dataset->SetDescription(path);
    dataset->noteSideFile(headerPath);
    const std::string difference = dataset->addBands(*keys, *headerText);
    if (!difference.empty()) {
        if (!onlyDriverAllowed(openInfo)) {
            return declined(openInfo, difference);
        }
        CPLDebug(driverName, "%s: shown as the module reads it, not as GDAL's own reader: %s",
                 host::printableText(path).c_str(), host::printableText(difference).c_str());
    }
    dataset->addResolutionMetadata();
    dataset->readGeoreferencing(*keys);
    dataset->siblings_.Clear();  // the side files are found: the folder's listing is not held as long as the dataset
    return dataset;
}

GeoSpotDataset::GeoSpotDataset(std::unique_ptr<host::OpenedImage> image, const RowFormat& format, CSLConstList siblings)
    : image_(std::move(image)), siblings_(CSLDuplicate(siblings)), format_(format) {
    nRasterXSize = static_cast<int>(format.width);
    nRasterYSize = static_cast<int>(format.height);
    eAccess = GA_ReadOnly;
    spatialReference_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

GeoSpotDataset::~GeoSpotDataset() { FlushCache(true); }

std::string GeoSpotDataset::sideFilePath(const char* extension) const {
    return findVirtualSideFile(GetDescription(), extension, siblings_.List());
}

void GeoSpotDataset::noteSideFile(const std::string& path) {
    if (regularFileSize(path)) {
        sideFiles_.push_back(path);
    }
}

std::string GeoSpotDataset::moduleColourFile() const {
    for (const char* extension : rules::colorTableExtensions) {
        // On a virtual path the module read the copy of what findVirtualSideFile found, where that was a
        // regular file.
        std::string path = isVirtualPath(GetDescription())
                               ? sideFilePath(extension)
                               : rules::existingSidePath(GetDescription(), extension).value_or(std::string());
        if (!path.empty() && regularFileSize(path)) {
            return path;
        }
    }
    return {};
}

// Colours and statistics as GDAL's own reader shows them where the driver can show them alike (band_values.h).
std::string GeoSpotDataset::addBands(const HeaderKeys& keys, const std::string& headerText) {
    // The module reads a colour file for one band only; GDAL's own reader reads its ".clr" for any image.
    ColourFiles colourFiles{format_.bandCount == 1 ? moduleColourFile() : std::string(),
                            ehdrSidePath(GetDescription(), "clr")};
    BandColours colours = chooseColours(format_, image_->palette(), colourFiles);
    const GDALColorTable* palette = nullptr;
    if (colours.table) {
        colorTable_ = *colours.table;
        palette = &colorTable_;
    }
    const std::string stxFile = ehdrSidePath(GetDescription(), "stx");
    ImageStatistics statistics = readStatistics(headerText, stxFile, format_, keys.noData, blueFirst(headerText));
    for (const std::string& side : {colourFiles.module, colourFiles.ehdr, stxFile}) {
        noteSideFile(side);
    }
    GDALDataType type = bandType(format_, keys.signedBytes);
    for (int band = 1; band <= static_cast<int>(format_.bandCount); ++band) {
        const BandStatistics& values = statistics.bands[static_cast<std::size_t>(band - 1)];
        auto* rasterBand = new GeoSpotBand(this, band, type, palette, keys.noData, values);
        if (format_.bits < 8) {
            rasterBand->SetMetadataItem("NBITS", std::to_string(format_.bits).c_str(), "IMAGE_STRUCTURE");
        }
        if (signedBytesMarked && format_.bits == 8 && keys.signedBytes) {
            rasterBand->SetMetadataItem("PIXELTYPE", "SIGNEDBYTE", "IMAGE_STRUCTURE");
        }
        if (!values.stretchMinimum.empty()) {
            rasterBand->SetMetadataItem("STRETCHMIN", values.stretchMinimum.c_str(), "RENDERING_HINTS");
        }
        if (!values.stretchMaximum.empty()) {
            rasterBand->SetMetadataItem("STRETCHMAX", values.stretchMaximum.c_str(), "RENDERING_HINTS");
        }
        SetBand(band, rasterBand);
    }
    if (format_.bandCount == 3) {
        SetMetadataItem("INTERLEAVE", "PIXEL", "IMAGE_STRUCTURE");
    }
    return !colours.difference.empty() ? colours.difference : statistics.difference;
}

// The module's resolution tags, named as GDAL's TIFF driver names them. A resolution is a count of pixels per
// unit: a negative pixel size (a south-up image's YDIM) gives its magnitude, which libtiff takes where it refuses
// a negative one; one that is no finite number is left out.
void GeoSpotDataset::addResolutionMetadata() {
    static const char* const unitNames[] = {"", "1 (unitless)", "2 (pixels/inch)", "3 (pixels/cm)"};
    const host::ImageTags& tags = image_->tags();
    auto setResolution = [this](const char* name, std::optional<float> resolution) {
        const double magnitude = std::fabs(static_cast<double>(resolution.value_or(0.0F)));
        if (std::isfinite(magnitude)) {
            SetMetadataItem(name, CPLSPrintf("%.9g", magnitude));
        }
    };
    setResolution("TIFFTAG_XRESOLUTION", tags.xResolution);
    setResolution("TIFFTAG_YRESOLUTION", tags.yResolution);
    std::uint32_t unit = tags.resolutionUnit.value_or(kaResolutionUnitNone);
    if (unit >= kaResolutionUnitNone && unit <= kaResolutionUnitCentimetre) {
        SetMetadataItem("TIFFTAG_RESOLUTIONUNIT", unitNames[unit]);
    }
}

// As GDAL's own reader of this header family: the header's georeferencing keys, or without them a world file
// beside the image; the spatial reference from a ".prj" file, or without one from the header's own projection
// lines.
void GeoSpotDataset::readGeoreferencing(const HeaderKeys& keys) {
    if (keys.geoTransform) {
        transform_ = *keys.geoTransform;
        hasTransform_ = true;
    } else {
        hasTransform_ = readWorldFile();
    }
    readSpatialReference(keys);
}

// The world file by the names GDAL's world file reader tries for a ".bil": ".blw", ".bilw", then ".wld". Its
// text is read here, within bounds, and handed to GDAL's parser as an in-memory file.
bool GeoSpotDataset::readWorldFile() {
    for (const char* extension : rules::worldFileExtensions) {
        std::string worldPath = sideFilePath(extension);
        std::string error;
        std::optional<std::string> text = readSideText(worldPath, error);
        if (!text) {
            continue;
        }
        std::string memoryPath = CPLSPrintf("/vsimem/geospot_%p.wld", static_cast<void*>(this));
        VSIFCloseL(VSIFileFromMemBuffer(memoryPath.c_str(), reinterpret_cast<GByte*>(text->data()),
                                        static_cast<vsi_l_offset>(text->size()), FALSE));
        bool parsed = GDALLoadWorldFile(memoryPath.c_str(), transform_.data()) != FALSE;
        VSIUnlink(memoryPath.c_str());
        if (parsed) {
            sideFiles_.push_back(worldPath);
            return true;
        }
    }
    return false;
}

void GeoSpotDataset::readSpatialReference(const HeaderKeys& keys) {
    std::string projectionPath = sideFilePath(".prj");
    std::string error;
    std::optional<std::string> text = readSideText(projectionPath, error);
    if (text) {
        sideFiles_.push_back(projectionPath);
    } else if (!keys.projectionText.empty()) {
        text = keys.projectionText;
    } else {
        return;
    }
    CPLStringList lines = linesAsGdalReads(*text);
    if (lines.List() == nullptr || spatialReference_.importFromESRI(lines.List()) != OGRERR_NONE) {
        spatialReference_.Clear();
        return;
    }
    if (spatialReference_.IsGeographic() && rules::unitsInSecondsOfArc(lineList(lines))) {
        for (double& term : transform_) {
            term /= rules::secondsOfArcPerDegree;
        }
    }
}

// A geotransform or spatial reference stored beside the image (".aux.xml", as gdal_edit.py -ro writes them)
// stands before the header's, as in GDAL's own readers.
CPLErr GeoSpotDataset::GetGeoTransform(double* transform) {
    if (GDALPamDataset::GetGeoTransform(transform) == CE_None) {
        return CE_None;
    }
    std::memcpy(transform, transform_.data(), sizeof(double) * transform_.size());
    return hasTransform_ ? CE_None : CE_Failure;
}

const OGRSpatialReference* GeoSpotDataset::GetSpatialRef() const {
    const OGRSpatialReference* stored = GDALPamDataset::GetSpatialRef();
    if (stored != nullptr) {
        return stored;
    }
    return spatialReference_.IsEmpty() ? nullptr : &spatialReference_;
}

// GDAL's list (the image, ".aux.xml", ".ovr") and the side files the dataset was made from, so that a copy or a
// rename takes them along.
char** GeoSpotDataset::GetFileList() {
    char** files = GDALPamDataset::GetFileList();
    for (const std::string& side : sideFiles_) {
        if (CSLFindString(files, side.c_str()) < 0) {
            files = CSLAddString(files, side.c_str());
        }
    }
    return files;
}

const std::uint8_t* GeoSpotDataset::rowAt(int row) {
    if (row == rowHeld_) {
        return row_.data();
    }
    rowHeld_ = -1;
    // Made on first use, so that describing a wide image costs no row of memory.
    if (row_.empty()) {
        row_.resize(format_.deliveredBytes);
    }
    // Row 0 places the stream itself, and a row read leaves the stream at the next one: rows read in order
    // continue from where the stream stands.
    if (row != 0 && row != streamRow_) {
        image_->stream().placeAt(format_.rowOffset(static_cast<std::uint32_t>(row)));
    }
    streamRow_ = -1;
    image_->stream().guardBuffer(row_.data(), row_.size());
    if (!image_->readRow(static_cast<std::uint32_t>(row), row_.data())) {
        CPLError(CE_Failure, CPLE_FileIO, "GeoSPOT: row %d of %s could not be read: the file ends before it or fails",
                 row, host::printableText(GetDescription()).c_str());
        return nullptr;
    }
    rowHeld_ = row;
    streamRow_ = row + 1;
    return row_.data();
}

GeoSpotBand::GeoSpotBand(GeoSpotDataset* dataset, int bandNumber, GDALDataType type, const GDALColorTable* colorTable,
                         std::optional<double> noData, BandStatistics statistics)
    : colorTable_(colorTable), noData_(noData), statistics_(std::move(statistics)) {
    poDS = dataset;
    nBand = bandNumber;
    eDataType = type;
    nBlockXSize = dataset->GetRasterXSize();
    nBlockYSize = 1;
}

CPLErr GeoSpotBand::IReadBlock(int /*blockX*/, int blockY, void* image) {
    auto* dataset = static_cast<GeoSpotDataset*>(poDS);
    const std::uint8_t* row = nullptr;
    try {
        row = dataset->rowAt(blockY);
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "GeoSPOT: no memory for a row of %s",
                 host::printableText(dataset->GetDescription()).c_str());
        return CE_Failure;
    }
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
    // Without a colour table undefined, as GDAL's own reader has a band of one-band image.
    return colorTable_ != nullptr ? GCI_PaletteIndex : GCI_Undefined;
}

GDALColorTable* GeoSpotBand::GetColorTable() { return const_cast<GDALColorTable*>(colorTable_); }

double GeoSpotBand::GetNoDataValue(int* hasNoData) {
    int stored = FALSE;
    double value = GDALPamRasterBand::GetNoDataValue(&stored);
    if (stored != FALSE) {
        if (hasNoData != nullptr) {
            *hasNoData = TRUE;
        }
        return value;
    }
    if (hasNoData != nullptr) {
        *hasNoData = noData_ ? TRUE : FALSE;
    }
    return noData_.value_or(0.0);
}

double GeoSpotBand::GetMinimum(int* success) {
    if (!statistics_.minimum) {
        return GDALPamRasterBand::GetMinimum(success);
    }
    if (success != nullptr) {
        *success = TRUE;
    }
    return *statistics_.minimum;
}

double GeoSpotBand::GetMaximum(int* success) {
    if (!statistics_.maximum) {
        return GDALPamRasterBand::GetMaximum(success);
    }
    if (success != nullptr) {
        *success = TRUE;
    }
    return *statistics_.maximum;
}

CPLErr GeoSpotBand::GetStatistics(int approxOK, int force, double* minimum, double* maximum, double* mean,
                                  double* standardDeviation) {
    if (!statistics_.complete()) {
        double found[4] = {0, 0, 0, 0};
        CPLErr result = GDALPamRasterBand::GetStatistics(approxOK, force, &found[0], &found[1], &found[2], &found[3]);
        if (result != CE_None) {
            return result;
        }
        statistics_.minimum = found[0];
        statistics_.maximum = found[1];
        statistics_.mean = found[2];
        statistics_.standardDeviation = found[3];
    }
    for (auto [out, value] :
         {std::pair{minimum, statistics_.minimum}, std::pair{maximum, statistics_.maximum},
          std::pair{mean, statistics_.mean}, std::pair{standardDeviation, statistics_.standardDeviation}}) {
        if (out != nullptr) {
            *out = value.value_or(0.0);  // every value is there once the statistics are complete
        }
    }
    return CE_None;
}

}  // namespace kaspotrd::gdal
