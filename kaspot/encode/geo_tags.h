// What an output keeps of its image's place on Earth and its no-data value: the geotransform, the spatial
// reference as GeoTIFF keys where they can say it, and the value that marks pixels without data.
#ifndef KASPOT_ENCODE_GEO_TAGS_H
#define KASPOT_ENCODE_GEO_TAGS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kaspot {

// Origin x, pixel width, row rotation, origin y, column rotation and the negated pixel height, as GDAL has it.
using GeoTransform = std::array<double, 6>;

// One GeoTIFF key and its value: a code, a number or a citation.
struct GeoKey {
    std::uint16_t id = 0;
    std::variant<std::uint16_t, double, std::string> value;
};

struct GeoTags {
    std::optional<GeoTransform> transform;
    std::vector<GeoKey> keys;  // empty: no spatial reference GeoTIFF's keys could say
    std::optional<double> noData;
};

// The no-data value as GDAL writes it into its TIFF tag (GDAL_NODATA): the shortest decimal that reads back as
// the same double, "nan" and "inf" spelled as GDAL spells them.
std::string noDataText(double value);

// The no-data value as the code of one 8-bit sample, signed or not, when it is one.
std::optional<std::uint8_t> noDataSample(const std::optional<double>& noData, bool signedSamples);

}  // namespace kaspot

#endif  // KASPOT_ENCODE_GEO_TAGS_H
