// Small GeoSPOT images written into a test directory: a header, the image bytes and an optional colour table.
#ifndef KASPOTRD_TESTS_GEOSPOT_FIXTURE_H
#define KASPOTRD_TESTS_GEOSPOT_FIXTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "header/raster_description.h"
#include "support/temp_dir.h"

namespace kaspotrd::testing {

// Bytes that differ from row to row and column to column, so that a misplaced byte shows.
std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed);

// Writes baseName.hdr and baseName + imageExtension; answers the image's path.
std::string writeImage(const TempDir& dir, const std::string& baseName, const std::string& header,
                       const std::vector<std::uint8_t>& image, const std::string& imageExtension = ".bil");

// A colour table text: one comment line, then 256 entry lines "i red green blue" from the three functions.
std::string colorTableText(std::uint8_t (*red)(int), std::uint8_t (*green)(int), std::uint8_t (*blue)(int));
// A colour table that is no grey ramp and whose channels differ: red falls, green rises, blue stays 7.
std::string distinctColorTableText();

// Every field of a description as text, so that two records compare field by field with a readable difference.
std::string describe(const RasterDescription& description);

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_GEOSPOT_FIXTURE_H
