// GeoSPOT images for kaspot's tests, with the pixels each conversion must produce, computed here.
#ifndef KASPOT_TESTS_GEOSPOT_IMAGES_H
#define KASPOT_TESTS_GEOSPOT_IMAGES_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kaspot::testing {

// How a one-band image lies in its file.
struct OneBandLayout {
    std::uint32_t width = 7;
    std::uint32_t height = 5;
    std::uint32_t skipBytes = 0;        // SKIPBYTES
    std::uint32_t recordSkipBytes = 0;  // RECORDSKIPBYTES
    std::uint32_t rowPadding = 0;       // bytes after each row's pixels; stated through TOTALROWBYTES
    std::uint32_t rowShortfall = 0;     // the last pixels of each row, left out of the file: they read as 0
    bool colourTable = true;            // write a .clr with the test's colours
};

struct WrittenImage {
    std::string path;                   // the .bil
    std::vector<std::uint8_t> samples;  // one band: the indices; three bands: red, green, blue per pixel
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// XDIM 10, YDIM 20, MAPUNITS METERS.
WrittenImage writeOneBand(const kaspotrd::testing::TempDir& dir, const std::string& base, const OneBandLayout& layout);
// Bands stored red, green, blue for order 123 and blue, green, red for 321; XDIM 0.5, YDIM 0.25, INCHES.
WrittenImage writeThreeBand(const kaspotrd::testing::TempDir& dir, const std::string& base, int bandOrder,
                            std::uint32_t width = 6, std::uint32_t height = 4);

// Smooth gradients with a little noise, as a sensed scene is, stored band by line with no side file: one band
// (indices into the grey ramp) or three (red, green, blue).
WrittenImage writeSmoothNoisy(const kaspotrd::testing::TempDir& dir, const std::string& base, std::uint32_t bands,
                              std::uint32_t width, std::uint32_t height);

// The resolutions the reader answers for the headers above, as TIFF output must carry them.
inline const float oneBandXResolution = static_cast<float>(1.0 / 10 * 0.01);
inline const float oneBandYResolution = static_cast<float>(1.0 / 20 * 0.01);
inline const float threeBandXResolution = 2.0f;
inline const float threeBandYResolution = 4.0f;

}  // namespace kaspot::testing

#endif  // KASPOT_TESTS_GEOSPOT_IMAGES_H
