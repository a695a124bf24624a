// What kaspot info tells the holder of an image: its size and samples as the GDAL driver reads them, how its
// rows lie in the file, its place on Earth, its spatial reference, its no-data value and the files beside it.
// All of it comes from the header, so an image the module refuses is described as well as one it opens.
#ifndef KASPOT_CLI_IMAGE_FACTS_H
#define KASPOT_CLI_IMAGE_FACTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encode/geo_tags.h"
#include "host/opened_image.h"
#include "kaspotrd_rules/raster_layout.h"

namespace kaspot {

struct CrsFacts {
    std::string name;                   // PROJ's name, else the one the text gives; empty when neither tells
    std::optional<std::uint16_t> epsg;  // where PROJ identifies one
    bool fromHeader = false;            // the header's Projection lines, not a ".prj" file
};

struct ImageFacts {
    std::string headerProblem;             // why the header could not be read; empty when it was
    std::optional<std::uint32_t> columns;  // the reader's answers for an opened image, else the header's
    std::optional<std::uint32_t> rows;
    std::optional<std::uint32_t> bands;
    std::optional<std::uint32_t> bits;
    bool signedSamples = false;
    bool bigEndian = true;                  // BYTEORDER, which matters to 16-bit samples alone
    const char* dataType = nullptr;         // GDAL's name of the driver's band type; null where it shows none
    std::string encodingRefusal;            // why LAYOUT or PIXELTYPE describes samples the driver does not read
    std::string interleave;                 // LAYOUT's word in capitals, BIL without one
    kaspotrd::rules::RasterLayout layout;   // the header's layout keys with their defaults
    std::optional<std::int32_t> bandOrder;  // BAND_RGB of a three-band image, 123 without the key
    std::optional<std::uint64_t> expectedFileSize;  // SKIPBYTES + NROWS x TOTALROWBYTES; none when negative
    std::optional<std::uint64_t> actualFileSize;
    std::optional<GeoTransform> transform;  // as kaspot writes GeoTIFF: none without a place
    std::optional<std::string> worldFile;   // the world file the transform is from; none: the header's keys
    std::string placeLeftOut;               // why a world file GDAL may read gives no place
    std::optional<CrsFacts> crs;
    std::optional<double> noData;
    std::string noDataWord;              // a no-data value that is no plain number, as written
    std::vector<std::string> sideFiles;  // the paths found, in the order looked for
};

// The facts of an image the module recognised, opened or not.
ImageFacts imageFacts(const kaspotrd::host::OpenedImage& image);

// The facts of the image at path that the module did not recognise, from its header read here; only its size and
// side files when it has no header that can be read.
ImageFacts unrecognisedImageFacts(const std::string& path);

}  // namespace kaspot

#endif  // KASPOT_CLI_IMAGE_FACTS_H
