// The spatial reference's text of an image as GDAL's own reader of this header family (EHdr) finds it, for
// every host that shows or writes it: the driver and kaspot read it alike.
#ifndef KASPOTRD_RULES_SPATIAL_KEYS_H
#define KASPOTRD_RULES_SPATIAL_KEYS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kaspotrd_rules/reader_lines.h"

namespace kaspotrd::rules {

// Whether a line of two words or more starts with the word Projection: the header then describes its own
// spatial reference, which stands where no ".prj" file does.
bool hasProjectionLine(const std::vector<ReaderLine>& lines);

// The text GDAL's reader builds the spatial reference from: the ".prj" file's, else the whole header when it has
// a projection line; none when neither.
std::optional<std::string> spatialReferenceText(const std::optional<std::string>& projectionFile,
                                                const std::string& headerText,
                                                const std::vector<ReaderLine>& headerLines);

// Whether the first of lines that begins with "Units" (letter case aside) gives DS, seconds of arc, as its second
// word (words split at blanks, double quotes holding them): the geotransform of a geographic reference is then
// scaled to degrees, by 1/3600.
bool unitsInSecondsOfArc(const std::vector<std::string>& lines);

inline constexpr double secondsOfArcPerDegree = 3600.0;

// The EPSG code of the geographic reference that ESRI's projection lines among lines name, as GDAL reads them
// (each key the first line that begins with it, split as for Units): Projection GEOGRAPHIC on the datum of the
// Datum line (WGS84, WGS72, NAD27, NAD83, ED50), or WGS 84 where neither a Datum nor a Spheroid line stands.
// None for any other projection, datum or spheroid, which PROJ alone must read.
std::optional<std::uint16_t> projectionLinesGeographicCode(const std::vector<std::string>& lines);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_SPATIAL_KEYS_H
