// The reader object: construction, the relayed operations, open and the colour table.
#include "reader/geospot_reader.h"

#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "platform/file_error.h"
#include "platform/text_file.h"
#include "reader/color_table.h"

namespace kaspotrd {

namespace {

// What a MAPUNITS word makes of a resolution: the TIFF unit it writes (0 for none) and the factor applied.
struct MapUnit {
    std::int32_t resolutionUnit;
    double factor;
};

// Chooses the factor that turns pixels per map unit into pixels per written unit: 2 feet per pixel
// is 0.5 per foot, times 1/12 gives about 0.0417 per inch; 10 metres per pixel is 0.1 per metre,
// times 0.01 gives 0.001 per centimetre.
MapUnit mapUnitFor(const std::string& word) {
    if (rules::equalsIgnoringAsciiCase(word, "inches")) {
        return {kaResolutionUnitInch, 1.0};
    }
    if (rules::equalsIgnoringAsciiCase(word, "feet")) {
        return {kaResolutionUnitInch, 0.08333333333333333};
    }
    if (rules::equalsIgnoringAsciiCase(word, "meters")) {
        return {kaResolutionUnitCentimetre, 0.01};
    }
    // A missing or different word lands here; the 0 makes resolveAxis keep the plain reciprocal
    // and leave the description's unit as it was.
    return {0, 1.0};
}

// One axis: pixels per unit from the pixel size after keyword, or 1 / pixels across the image when the header
// gives no pixel size (a key without a number counts as none).
void resolveAxis(const char* keyword, const char* text, std::int32_t textLength, std::int32_t pixels,
                 const MapUnit& unit, double& resolution, std::int32_t& resolutionUnit) {
    double pixelSize = std::numeric_limits<double>::quiet_NaN();
    if (rules::findDouble(keyword, text, textLength, pixelSize) && !std::isnan(pixelSize)) {
        resolution = 1.0 / pixelSize;
        if (unit.resolutionUnit != 0) {
            resolution *= unit.factor;
            resolutionUnit = unit.resolutionUnit;
        }
    } else {
        // Without a pixel size the whole image spans one unit: 500 pixels give 0.002.
        resolution = 1.0 / static_cast<double>(static_cast<std::uint32_t>(pixels));
        resolutionUnit = kaResolutionUnitNone;
    }
}

}  // namespace

GeoSpotReader::GeoSpotReader(KaFileStream* stream, const std::string& headerPath, const RasterDescription& description)
    : stream_(stream), headerPath_(headerPath), description_(description) {}

KaWord GeoSpotReader::passA(KaWord first, KaWord second) { return stream_->relayA(first, second); }
std::int32_t GeoSpotReader::passB() { return stream_->relayB(); }
void GeoSpotReader::passC() { stream_->relayC(); }

std::int32_t GeoSpotReader::open(KaWord mode) {
    // Cleared before the attempt, so that an exception openOnce does not catch still leaves
    // readRow refusing rows.
    opened_ = false;
    refusal_ = openOnce(mode);
    opened_ = refusal_ == OpenRefusal::none;
    return opened_ ? 1 : 0;
}

// Works through the steps in order and returns the first refusal. Exceptions for file errors and
// exhausted memory become refusals too, so open can answer 0 for them.
OpenRefusal GeoSpotReader::openOnce(KaWord mode) {
    if (stream_->open(mode) == 0) {
        return OpenRefusal::streamRefused;
    }
    try {
        LoadedText header = loadTextFile(headerPath_);
        if (!header.isLoaded()) {
            return OpenRefusal::headerNotLoaded;
        }
        std::optional<rules::RowLayout> plan = rules::planRows(description_);
        if (!plan) {
            return OpenRefusal::layoutRefused;
        }
        if (plan->bandCount == 3) {
            // Must come before setReadOrder, which takes its pointers from these buffers.
            prepareBandBuffers(plan->bandBufferSize);
            // A header without BAND_RGB stores its bands in file order.
            description_.bandOrderCode = rules::defaultBandOrderCode;
            rules::findLong("BAND_RGB", header.text(), header.length(), description_.bandOrderCode);
            if (!setReadOrder()) {
                return OpenRefusal::unknownBandOrder;
            }
        } else if (!loadColorTable()) {
            return OpenRefusal::outOfMemory;
        }
        computeResolution(header.text(), header.length());
        // Stored only after the last step that can refuse; after a refusal layout_ may still
        // describe an earlier open, and opened_ keeps readRow away from it.
        layout_ = *plan;
        return OpenRefusal::none;
    } catch (const platform::FileError&) {
        return OpenRefusal::fileError;
    } catch (const std::bad_alloc&) {
        return OpenRefusal::outOfMemory;
    }
}

void GeoSpotReader::prepareBandBuffers(std::uint32_t bufferSize) {
    // Drops the old pointers before their buffers are replaced, so none is left dangling if an
    // allocation throws.
    readOrder_ = {};
    for (platform::ByteBuffer& buffer : bandBuffers_) {
        buffer = platform::ByteBuffer(bufferSize);
    }
}

bool GeoSpotReader::setReadOrder() {
    std::optional<rules::BandOrder> order = rules::bandOrderFor(description_.bandOrderCode);
    if (!order) {
        return false;
    }
    // Sends each record to a fixed place, so that buffers 0, 1 and 2 hold red, green and blue
    // whatever the file order. With blue first, the first record goes to buffer 2 and the third to
    // buffer 0.
    if (*order == rules::BandOrder::redFirst) {
        readOrder_ = {bandBuffers_[0].data(), bandBuffers_[1].data(), bandBuffers_[2].data()};
    } else {
        readOrder_ = {bandBuffers_[2].data(), bandBuffers_[1].data(), bandBuffers_[0].data()};
    }
    return true;
}

void GeoSpotReader::computeResolution(const char* text, std::int32_t textLength) {
    std::string unitWord;
    rules::findWord("MAPUNITS", text, textLength, unitWord);
    MapUnit unit = mapUnitFor(unitWord);
    resolveAxis("XDIM", text, textLength, description_.width, unit, description_.xResolution,
                description_.resolutionUnit);
    resolveAxis("YDIM", text, textLength, description_.height, unit, description_.yResolution,
                description_.resolutionUnit);
}

bool GeoSpotReader::loadColorTable() {
    description_.colorCount = colorTableSize;
    // The ramp goes in first and stays if no colour text loads or it does not parse.
    fillGreyRamp(description_.colorTable);
    try {
        LoadedText text = loadColorTableText(*stream_);
        // Parsed apart from the description, so a text that fails halfway cannot spoil the ramp.
        ColorTable parsed;
        if (text.isLoaded() && parseColorTable(text.text(), parsed)) {
            description_.colorTable = parsed;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace kaspotrd
