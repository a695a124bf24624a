// Fuzzes the GDAL driver plug-in over the module: one input split into an image's ".hdr", ".bil", ".clr",
// ".pal", ".prj" and world file, written into a private folder, then opened through GDAL with only the GeoSPOT
// driver allowed. Every band is read whole, row by row from the top and from the bottom, and in windows; the
// dataset's rows are read pixel-interleaved and band after band, and a window through the block cache; the reads
// must agree. The colour table, geotransform and spatial reference are asked for; and no file may appear beside
// the image.
//
// An input is split on marker lines "***NEWFILE***:scene.bil" (".clr", ".pal", ".prj", ".blw"); the bytes before
// the first marker are the header. Other names are ignored.
#include <dlfcn.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace {

const std::vector<std::string> sideFileNames = {"scene.hdr", "scene.bil", "scene.clr",
                                                "scene.pal", "scene.prj", "scene.blw"};
constexpr const char* imageName = "scene.bil";
// Pixel reads stay within these, so that a header of huge dimensions costs neither memory nor time: rows wider
// than maxRowBytes are not read, and only as many rows as readBudget holds.
constexpr std::size_t maxRowBytes = std::size_t{1} << 20;
constexpr std::size_t readBudget = std::size_t{1} << 22;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "gdal_open fuzzer: %s\n", what);
    std::abort();
}

// One folder for the whole run, removed at exit.
const kaspotrd::fuzz::ScratchDirectory& scratch() {
    static kaspotrd::fuzz::ScratchDirectory directory("kaspotrd-gdal-fuzz");
    return directory;
}

// The plug-in as GDAL would load it, registered alone: no other driver may take the files.
void registerPlugin() {
    void* plugin = ::dlopen(KASPOTRD_GDAL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        fault("cannot load the plug-in");
    }
    auto registerDriver = reinterpret_cast<void (*)()>(::dlsym(plugin, "GDALRegister_GeoSPOT"));
    if (registerDriver == nullptr) {
        fault("the plug-in has no GDALRegister_GeoSPOT");
    }
    registerDriver();
    if (GDALGetDriverByName("GeoSPOT") == nullptr) {
        fault("the plug-in registered no GeoSPOT driver");
    }
    CPLSetErrorHandler(CPLQuietErrorHandler);
    // No block stays cached, so that each way of reading goes to the driver again.
    GDALSetCacheMax64(0);
}

void initialiseOnce() {
    static const bool done = [] {
        registerPlugin();
        scratch();
        return true;
    }();
    static_cast<void>(done);
}

void writeFiles(const std::vector<kaspotrd::fuzz::NamedFile>& files) {
    scratch().replaceFiles(sideFileNames, files);
    // Without an image file there is nothing to open: an empty one still goes through recognition.
    std::ofstream(scratch().path(imageName), std::ios::binary | std::ios::app);
}

using Bytes = std::vector<std::uint8_t>;

struct Window {
    int x, y, width, height;
};

// The window's pixels in the band's own type, packed; empty when GDAL reports a failure.
Bytes readWindow(GDALRasterBandH band, const Window& window, int pixelBytes) {
    Bytes pixels(static_cast<std::size_t>(window.width) * window.height * pixelBytes + 1);
    CPLErr result = GDALRasterIO(band, GF_Read, window.x, window.y, window.width, window.height, pixels.data(),
                                 window.width, window.height, GDALGetRasterDataType(band), 0, 0);
    if (result != CE_None) {
        return {};
    }
    pixels.pop_back();
    return pixels;
}

// The pixels of window out of whole, which holds every column of the rows read from the top.
Bytes cut(const Bytes& whole, int fullWidth, const Window& window, int pixelBytes) {
    Bytes part;
    for (int row = window.y; row < window.y + window.height; ++row) {
        auto start = whole.begin() + (static_cast<std::ptrdiff_t>(row) * fullWidth + window.x) * pixelBytes;
        part.insert(part.end(), start, start + static_cast<std::ptrdiff_t>(window.width) * pixelBytes);
    }
    return part;
}

// Rows read one by one, in the order given, put together from the top.
Bytes readRowByRow(GDALRasterBandH band, int width, int rows, int pixelBytes, bool fromTheBottom) {
    std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
    Bytes pixels(rowBytes * rows);
    for (int step = 0; step < rows; ++step) {
        int row = fromTheBottom ? rows - 1 - step : step;
        Bytes one = readWindow(band, Window{0, row, width, 1}, pixelBytes);
        if (one.empty() && rowBytes != 0) {
            return {};
        }
        std::copy(one.begin(), one.end(), pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * row));
    }
    return pixels;
}

// A band read in several ways must give the same pixels each time.
void readBandEveryWay(GDALRasterBandH band, int width, int height) {
    int pixelBytes = GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band));
    std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(pixelBytes, 1));
    if (pixelBytes <= 0 || width <= 0 || height <= 0 || rowBytes > maxRowBytes) {
        return;
    }
    int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(height), readBudget / rowBytes));
    Bytes whole = readWindow(band, Window{0, 0, width, rows}, pixelBytes);
    if (whole.empty()) {
        return;  // a broken image may fail its reads; it must still not crash
    }
    if (readRowByRow(band, width, rows, pixelBytes, false) != whole) {
        fault("rows read from the top differ from the whole read");
    }
    if (readRowByRow(band, width, rows, pixelBytes, true) != whole) {
        fault("rows read from the bottom differ from the whole read");
    }
    const Window windows[] = {{width / 2, rows / 2, width - width / 2, rows - rows / 2},
                              {0, rows - 1, std::min(width, 3), 1},
                              {width - 1, 0, 1, rows}};
    for (const Window& window : windows) {
        if (readWindow(band, window, pixelBytes) != cut(whole, width, window, pixelBytes)) {
            fault("a window differs from the same pixels of the whole read");
        }
    }
}

// The bands' pixels at offset band × pixelBytes of each pixel of interleaved (every band's sample of a pixel
// side by side), or one band after the other when planar.
bool holdsTheBands(const Bytes& read, const std::vector<Bytes>& bands, int pixelBytes, bool planar) {
    std::size_t count = bands.size();
    std::size_t pixels = bands[0].size() / static_cast<std::size_t>(pixelBytes);
    for (std::size_t band = 0; band < count; ++band) {
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            std::size_t at = planar ? (band * pixels + pixel) * pixelBytes : (pixel * count + band) * pixelBytes;
            if (!std::equal(bands[band].begin() + static_cast<std::ptrdiff_t>(pixel * pixelBytes),
                            bands[band].begin() + static_cast<std::ptrdiff_t>((pixel + 1) * pixelBytes),
                            read.begin() + static_cast<std::ptrdiff_t>(at))) {
                return false;
            }
        }
    }
    return true;
}

// Whole rows read through the dataset, pixel-interleaved and band after band, must be the bands' own pixels;
// so must a window read through the block cache while it holds the blocks of a row's three bands at once.
void readDatasetEveryWay(GDALDatasetH dataset, int width, int height) {
    int count = GDALGetRasterCount(dataset);
    if (count < 1 || count > 3 || width <= 0 || height <= 0) {
        return;
    }
    GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(dataset, 1));
    int pixelBytes = GDALGetDataTypeSizeBytes(type);
    std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(pixelBytes, 1)) * count;
    if (pixelBytes <= 0 || rowBytes > maxRowBytes) {
        return;
    }
    int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(height), readBudget / rowBytes));
    std::vector<Bytes> bands;
    for (int index = 1; index <= count; ++index) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, index);
        bands.push_back(readWindow(band, Window{0, 0, width, rows}, pixelBytes));
        if (GDALGetRasterDataType(band) != type || bands.back().empty()) {
            return;
        }
    }
    int bandMap[3] = {1, 2, 3};
    for (bool planar : {false, true}) {
        Bytes read(rowBytes * static_cast<std::size_t>(rows));
        GSpacing pixelSpace = planar ? pixelBytes : GSpacing{pixelBytes} * count;
        GSpacing lineSpace = pixelSpace * width;
        GSpacing bandSpace = planar ? lineSpace * rows : pixelBytes;
        if (GDALDatasetRasterIOEx(dataset, GF_Read, 0, 0, width, rows, read.data(), width, rows, type, count, bandMap,
                                  pixelSpace, lineSpace, bandSpace, nullptr) != CE_None) {
            fault("the dataset's rows failed where each band's were read");
        }
        if (!holdsTheBands(read, bands, pixelBytes, planar)) {
            fault(planar ? "the dataset's band-after-band rows differ from the bands"
                         : "the dataset's interleaved rows differ from the bands");
        }
    }
    GDALSetCacheMax64(GIntBig{8} << 20);
    const Window window{width / 3, 0, std::max(1, width / 3), rows};
    for (int index = 1; index <= count; ++index) {
        if (readWindow(GDALGetRasterBand(dataset, index), window, pixelBytes) !=
            cut(bands[static_cast<std::size_t>(index - 1)], width, window, pixelBytes)) {
            fault("a window read through the block cache differs from the band");
        }
    }
    GDALFlushCache(dataset);
    GDALSetCacheMax64(0);
}

void askDescription(GDALDatasetH dataset) {
    double transform[6] = {};
    GDALGetGeoTransform(dataset, transform);
    if (OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset)) {
        char* text = nullptr;
        OSRExportToWkt(reference, &text);
        CPLFree(text);
    }
    for (int index = 1; index <= GDALGetRasterCount(dataset); ++index) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, index);
        if (GDALColorTableH table = GDALGetRasterColorTable(band)) {
            for (int entry = 0; entry < GDALGetColorEntryCount(table); ++entry) {
                GDALGetColorEntry(table, entry);
            }
        }
        int hasNoData = 0;
        GDALGetRasterNoDataValue(band, &hasNoData);
        GDALGetRasterColorInterpretation(band);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    initialiseOnce();  // the replay program calls no LLVMFuzzerInitialize
    writeFiles(kaspotrd::fuzz::splitInput(data, size, "scene.hdr"));
    std::set<std::string> before = scratch().names();

    const char* const onlyGeoSpot[] = {"GeoSPOT", nullptr};
    GDALDatasetH dataset =
        GDALOpenEx(scratch().path(imageName).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, onlyGeoSpot, nullptr, nullptr);
    if (dataset != nullptr) {
        askDescription(dataset);
        int width = GDALGetRasterXSize(dataset);
        int height = GDALGetRasterYSize(dataset);
        for (int index = 1; index <= GDALGetRasterCount(dataset); ++index) {
            readBandEveryWay(GDALGetRasterBand(dataset, index), width, height);
        }
        readDatasetEveryWay(dataset, width, height);
        GDALClose(dataset);
    }
    if (scratch().names() != before) {
        fault("opening the image left a file beside it");
    }
    return 0;
}
