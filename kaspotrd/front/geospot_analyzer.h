// The module's format analyzer: its identity, recognition by name and by file, and reader creation.
#ifndef KASPOTRD_FRONT_GEOSPOT_ANALYZER_H
#define KASPOTRD_FRONT_GEOSPOT_ANALYZER_H

#include <cstdint>
#include <string>

#include "kaspotrd/front/interfaces.h"
#include "kaspotrd/header/raster_description.h"

namespace kaspotrd {

class GeoSpotAnalyzer final : public KaFileAnalyzer {
public:
    GeoSpotAnalyzer() = default;

    // With a name: 2 for exactly "GeoSPOT", else 0, touching nothing. With a null name: recognition by file.
    std::int32_t identify(KaFileStream* stream, const char* name) override;
    // A reader holding copies of the latest identification's header path and description; null when no
    // storage can be had.
    KaFileReader* createReader(KaFileStream* stream) override;
    const char* formatName() override;
    const char* vendorName() override;
    const char* formatTitle() override;
    const char* const* fileExtensions() override;
    const char* legalNotice() override;

    // What the latest identification by file left, for createReader and for inspection.
    const std::string& lastHeaderPath() const { return headerPath; }
    const RasterDescription& lastDescription() const { return description; }

private:
    std::string headerPath;
    RasterDescription description;
};

}  // namespace kaspotrd

#endif  // KASPOTRD_FRONT_GEOSPOT_ANALYZER_H
