// The module's format analyzer.
#include "kaspotrd/front/geospot_analyzer.h"

#include <cstring>
#include <new>

#include "kaspotrd/header/file_identification.h"
#include "kaspotrd/reader/geospot_reader.h"

namespace kaspotrd {

namespace {
constexpr const char formatNameText[] = "GeoSPOT";
constexpr const char vendorNameText[] = "Brimvale";
constexpr const char legalNoticeText[] = "GeoSPOT Reader (c) Brimvale. All rights reserved.";
constexpr const char* const extensionList[] = {"bil", nullptr};
}  // namespace

std::int32_t GeoSpotAnalyzer::identify(KaFileStream* stream, const char* name) {
    if (name != nullptr) {
        return std::strcmp(name, formatNameText) == 0 ? recognised : notRecognised;
    }
    if (stream == nullptr) {
        return notRecognised;
    }
    return identifyByFile(*stream, headerPath, description);
}

KaFileReader* GeoSpotAnalyzer::createReader(KaFileStream* stream) {
    return new (std::nothrow) GeoSpotReader(stream, headerPath, description);
}

const char* GeoSpotAnalyzer::formatName() { return formatNameText; }
const char* GeoSpotAnalyzer::vendorName() { return vendorNameText; }
const char* GeoSpotAnalyzer::formatTitle() { return formatNameText; }
const char* const* GeoSpotAnalyzer::fileExtensions() { return extensionList; }
const char* GeoSpotAnalyzer::legalNotice() { return legalNoticeText; }

}  // namespace kaspotrd
