// The tags that make a TIFF a GeoTIFF, and GDAL's no-data tag.
#ifndef KASPOT_ENCODE_GEOTIFF_TAGS_H
#define KASPOT_ENCODE_GEOTIFF_TAGS_H

#include <tiffio.h>

#include "encode/geo_tags.h"

namespace kaspot {

// Teaches libtiff the GeoTIFF tags; before the first TIFF is opened for writing, once for the process.
void registerGeoTiffTags();

// Into tiff's directory: ModelTiepoint and ModelPixelScale of a north-up geotransform (pixel-is-area, the
// tiepoint at the upper left corner of the upper left pixel), else (rotated or south-up) ModelTransformation;
// the keys; GDAL_NODATA.
// Builds without libgeotiff write the no-data tag alone. False when libtiff refuses a tag.
bool writeGeoTiffTags(TIFF* tiff, const GeoTags& tags);

}  // namespace kaspot

#endif  // KASPOT_ENCODE_GEOTIFF_TAGS_H
