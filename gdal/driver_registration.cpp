// The plug-in's entry point: GDAL's plug-in loader calls GDALRegister_GeoSPOT in gdal_GeoSPOT.so. Registration
// loads nothing: the module is loaded on the first open.
#include <gdal_priv.h>

#include "geospot_dataset.h"

extern "C" __attribute__((visibility("default"))) void GDALRegister_GeoSPOT() {
    using kaspotrd::gdal::GeoSpotDataset;
    if (!GDAL_CHECK_VERSION(GeoSpotDataset::driverName) || GDALGetDriverByName(GeoSpotDataset::driverName) != nullptr) {
        return;
    }
    auto* driver = new GDALDriver();
    driver->SetDescription(GeoSpotDataset::driverName);
    driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
    driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    driver->SetMetadataItem(GDAL_DMD_LONGNAME, "GeoSPOT");
    driver->SetMetadataItem(GDAL_DMD_HELPTOPIC, "docs/gdal.md");
    driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "bil");
    driver->pfnIdentify = GeoSpotDataset::identify;
    driver->pfnOpen = GeoSpotDataset::open;
    GetGDALDriverManager()->RegisterDriver(driver);
}
