// What kaspot's outputs keep of an image's place on Earth and its no-data value, read as the GDAL driver reads
// them (the rules library's georeferencing, world file and spatial keys): the header's georeferencing keys or
// else a world file beside the image, the ".prj" file beside the image or else the header's own projection
// lines, NODATA or NODATA_VALUE.
#ifndef KASPOT_CONVERT_GEOREFERENCE_H
#define KASPOT_CONVERT_GEOREFERENCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/side_outputs.h"
#include "convert/resample.h"
#include "encode/crs_keys.h"
#include "encode/geo_tags.h"
#include "encode/output_format.h"
#include "host/opened_image.h"

namespace kaspot {

struct ImageGeoreference {
    GeoTags tags;                                 // the keys filled where GeoTIFF's keys say the reference
    std::optional<std::string> worldFile;         // the world file the geotransform is from; none: the header's
    std::string placeLeftOut;                     // why a world file GDAL may read is not: the outputs have no place
    std::optional<std::string> spatialReference;  // its text, as found
    std::optional<CrsReading> crs;                // that text as PROJ reads it, where this build can
};

// Read from image's header, world file and ".prj" file; whatever is missing or not a plain number stays empty,
// and so does the geotransform of a header that gives a pixel size without a place. A header without
// georeferencing keys takes its place from the first world file GDAL's reader takes (".blw", ".bilw", ".wld");
// one that GDAL might read otherwise, or that cannot be read, gives no place. A value in
// seconds of arc (Units DS) is scaled to degrees where the reference reads as geographic, and left out where this
// build cannot tell.
ImageGeoreference readGeoreference(const kaspotrd::host::OpenedImage& image);

// The same for the image at imagePath of rows rows, from its header's text and its no-data value: for an image
// the module did not open, whose header still tells.
ImageGeoreference readGeoreference(const std::string& imagePath, const std::string& header, std::uint32_t rows,
                                   std::optional<double> noData);

// The georeferencing of an output of width by height pixels made of window: the origin moved to the window's
// upper-left corner, the pixel's size and rotations scaled by the window's size over the output's.
void frameGeoreference(ImageGeoreference& georeference, const PixelWindow& window, std::uint32_t width,
                       std::uint32_t height);

// The files beside output in format that carry what its own tags cannot: a world file (".pgw" for PNG, ".wld"
// for PPM and PGM, the names GDAL reads; ".tfw" for a TIFF of a build without GeoTIFF keys) and a ".prj" where
// the output's keys do not say the reference. warning is set when a TIFF's reference goes to a ".prj" only.
std::vector<SideOutput> sideOutputsFor(const std::string& output, OutputFormat format,
                                       const ImageGeoreference& georeference, std::string& warning);

}  // namespace kaspot

#endif  // KASPOT_CONVERT_GEOREFERENCE_H
