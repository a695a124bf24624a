// GeoTIFF's tags and keys through libgeotiff, GDAL's no-data tag through libtiff.
#include "encode/geotiff_tags.h"

#include <array>
#include <mutex>
#include <string>
#include <variant>

#ifdef KASPOT_GEOTIFF
#include <geotiffio.h>
#include <xtiffio.h>

#include <memory>
#endif

namespace kaspot {

namespace {

// libtiff does not know GDAL's no-data tag by itself: the file's directory learns it, as GDAL teaches it.
bool addNoDataTag(TIFF* tiff) {
    static const TIFFFieldInfo noDataField[] = {
        {TIFFTAG_GDAL_NODATA, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")}};
    return TIFFFindField(tiff, TIFFTAG_GDAL_NODATA, TIFF_ANY) != nullptr ||
           TIFFMergeFieldInfo(tiff, noDataField, 1) == 0;
}

bool writeNoData(TIFF* tiff, const GeoTags& tags) {
    return !tags.noData ||
           (addNoDataTag(tiff) && TIFFSetField(tiff, TIFFTAG_GDAL_NODATA, noDataText(*tags.noData).c_str()) == 1);
}

#ifdef KASPOT_GEOTIFF

struct GeoTiffDeleter {
    void operator()(GTIF* keys) const { GTIFFree(keys); }
};

// Tie point and pixel scale for a north-up transform alone, as GDAL writes them: GDAL reads a negative y scale
// (a south-up image) as if it were positive, so that place goes into the matrix.
bool writeTransform(TIFF* tiff, const GeoTransform& transform) {
    if (transform[2] == 0.0 && transform[4] == 0.0 && transform[5] < 0.0) {
        std::array<double, 6> tiepoint = {0, 0, 0, transform[0], transform[3], 0};
        std::array<double, 3> scale = {transform[1], -transform[5], 0};
        return TIFFSetField(tiff, TIFFTAG_GEOTIEPOINTS, 6, tiepoint.data()) == 1 &&
               TIFFSetField(tiff, TIFFTAG_GEOPIXELSCALE, 3, scale.data()) == 1;
    }
    std::array<double, 16> matrix = {transform[1],
                                     transform[2],
                                     0,
                                     transform[0],
                                     transform[4],
                                     transform[5],
                                     0,
                                     transform[3],
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1};
    return TIFFSetField(tiff, TIFFTAG_GEOTRANSMATRIX, 16, matrix.data()) == 1;
}

bool setKey(GTIF* keys, const GeoKey& key) {
    const auto id = static_cast<geokey_t>(key.id);
    if (const auto* code = std::get_if<std::uint16_t>(&key.value)) {
        return GTIFKeySet(keys, id, TYPE_SHORT, 1, *code) == 1;
    }
    if (const auto* number = std::get_if<double>(&key.value)) {
        return GTIFKeySet(keys, id, TYPE_DOUBLE, 1, *number) == 1;
    }
    return GTIFKeySet(keys, id, TYPE_ASCII, 0, std::get<std::string>(key.value).c_str()) == 1;
}

bool writeKeys(TIFF* tiff, const std::vector<GeoKey>& geoKeys) {
    std::unique_ptr<GTIF, GeoTiffDeleter> keys(GTIFNew(tiff));
    if (!keys) {
        return false;
    }
    for (const GeoKey& key : geoKeys) {
        if (!setKey(keys.get(), key)) {
            return false;
        }
    }
    return GTIFWriteKeys(keys.get()) == 1;
}

#endif

}  // namespace

#ifdef KASPOT_GEOTIFF

void registerGeoTiffTags() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        XTIFFInitialize();
    });
}

bool writeGeoTiffTags(TIFF* tiff, const GeoTags& tags) {
    if (tags.transform && !writeTransform(tiff, *tags.transform)) {
        return false;
    }
    // As GDAL: no key directory without a reference, which readers would take for an unnamed local one.
    if (!tags.keys.empty() && !writeKeys(tiff, tags.keys)) {
        return false;
    }
    return writeNoData(tiff, tags);
}

#else

void registerGeoTiffTags() {}

bool writeGeoTiffTags(TIFF* tiff, const GeoTags& tags) { return writeNoData(tiff, tags); }

#endif

}  // namespace kaspot
