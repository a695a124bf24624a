// The module's format analyzer: its identity, recognition by name and by file, and reader creation.
#ifndef KASPOTRD_FRONT_GEOSPOT_ANALYZER_H
#define KASPOTRD_FRONT_GEOSPOT_ANALYZER_H

#include <kaspotrd80/interfaces.h>

#include <cstdint>
#include <string>

#include "header/raster_description.h"

namespace kaspotrd {

// What an identification by file found.
enum class HeaderCheck {
    matches,        // the header describes a file of the stream's length
    noHeaderPath,   // memory ran out composing the header path
    notLoaded,      // the header did not open, was empty, too long or could not be mapped
    sizeMissing,    // NCOLS or NROWS is missing
    lengthDiffers,  // the header describes a file of another length
    fileError,      // the header failed while it was read
    outOfMemory,    // memory ran out while the header was read
};

class GeoSpotAnalyzer final : public KaFileAnalyzer {
public:
    GeoSpotAnalyzer() = default;

    KA_DESTROY_ENTRY  // position 1, where the layout is spelt out by hand

    // With a name: kaRecognised for exactly "GeoSPOT", else kaNotRecognised, touching nothing. With a null name:
    // recognition by file.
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
    const std::string& lastHeaderPath() const { return headerPath_; }
    const RasterDescription& lastDescription() const { return description_; }
    HeaderCheck lastHeaderCheck() const { return lastCheck_; }

private:
    HeaderCheck identifyByFile(KaFileStream& stream);
    // Whether the header at headerPath describes a file of the stream's length. Writes the layout fields of
    // description in header order as far as it gets. File errors and memory exhaustion are answers; every other
    // exception passes on.
    HeaderCheck checkHeaderFile(KaFileStream& stream);

    std::string headerPath_;
    RasterDescription description_;
    HeaderCheck lastCheck_ = HeaderCheck::notLoaded;
};

}  // namespace kaspotrd

#endif  // KASPOTRD_FRONT_GEOSPOT_ANALYZER_H
