// A spatial reference's text (ESRI or OGC WKT) read with PROJ, and the GeoTIFF keys that say it: an EPSG code
// where PROJ identifies one, else user-defined keys for a geographic reference or for a projected one whose
// projection method GeoTIFF names. Builds without PROJ and libgeotiff (the Windows one) read none.
#ifndef KASPOT_ENCODE_CRS_KEYS_H
#define KASPOT_ENCODE_CRS_KEYS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encode/geo_tags.h"

namespace kaspot {

struct CrsReading {
    bool geographic = false;
    std::string name;                   // as PROJ names it
    std::optional<std::uint16_t> epsg;  // the code PROJ identifies a geographic or projected reference as
    std::vector<GeoKey> keys;           // empty: GeoTIFF's keys do not name this reference
};

// Whether this build writes GeoTIFF keys at all.
bool writesGeoKeys();

// text read as a spatial reference; none when it is not one PROJ reads, or without PROJ.
std::optional<CrsReading> readCrs(const std::string& text);

// The reference of EPSG's code, as PROJ's database holds it; none without PROJ.
std::optional<CrsReading> readEpsgCrs(std::uint16_t code);

}  // namespace kaspot

#endif  // KASPOT_ENCODE_CRS_KEYS_H
