// The plug-in's entry point: GDAL's plug-in loader calls GDALRegister_GeoSPOT in gdal_GeoSPOT.so.
#include <gdal_priv.h>

#include <string>

#include "geospot_dataset.h"
#include "module_library.h"

namespace {

constexpr const char driverName[] = "GeoSPOT";

// The module's extensions, separated by blanks as GDAL lists them.
std::string extensionList(KaFileAnalyzer& analyzer) {
    std::string list;
    const char* const* extensions = analyzer.fileExtensions();
    for (; extensions != nullptr && *extensions != nullptr; ++extensions) {
        list += (list.empty() ? "" : " ") + std::string(*extensions);
    }
    return list;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void GDALRegister_GeoSPOT() {
    if (!GDAL_CHECK_VERSION(driverName) || GDALGetDriverByName(driverName) != nullptr) {
        return;
    }
    kaspotrd::host::Failure failure;
    const kaspotrd::host::LoadedModule* module = kaspotrd::gdal::processModule(failure);
    kaspotrd::host::AnalyzerPointer analyzer = module != nullptr ? module->newAnalyzer(failure) : nullptr;
    if (!analyzer) {
        CPLDebug(driverName, "driver not registered: %s", failure.message.c_str());
        return;
    }
    const char* title = analyzer->formatTitle() != nullptr ? analyzer->formatTitle() : analyzer->formatName();
    auto* driver = new GDALDriver();
    driver->SetDescription(driverName);
    driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
    driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    driver->SetMetadataItem(GDAL_DMD_LONGNAME, title);
    driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, extensionList(*analyzer).c_str());
    driver->pfnIdentify = kaspotrd::gdal::GeoSpotDataset::identify;
    driver->pfnOpen = kaspotrd::gdal::GeoSpotDataset::open;
    GetGDALDriverManager()->RegisterDriver(driver);
}
