// The module's format analyzer.
#include "front/geospot_analyzer.h"

#include <cstring>
#include <new>

#include "kaspotrd_rules/raster_layout.h"
#include "kaspotrd_rules/side_files.h"
#include "platform/file_error.h"
#include "platform/side_file.h"
#include "platform/text_file.h"
#include "reader/geospot_reader.h"

namespace kaspotrd {

namespace {
// Decides whether an image file belongs to this format by reading the small text header beside it,
// and hands out the reader for it. A query by name is a plain string comparison, while a query by
// file composes the header's path, parses its layout and compares the size it implies with the
// stream's length. Path, layout and outcome stay in the analyzer, and createReader builds from
// them, so identification by file has to come first.
constexpr const char formatNameText[] = "GeoSPOT";
constexpr const char vendorNameText[] = "Brimvale";
constexpr const char legalNoticeText[] = "GeoSPOT Reader (c) Brimvale. All rights reserved.";
constexpr const char* const extensionList[] = {"bil", nullptr};
}  // namespace

std::int32_t GeoSpotAnalyzer::identify(KaFileStream* stream, const char* name) {
    if (name != nullptr) {
        // The comparison is case-sensitive: "geospot" gives kaNotRecognised.
        return std::strcmp(name, formatNameText) == 0 ? kaRecognised : kaNotRecognised;
    }
    if (stream == nullptr) {
        return kaNotRecognised;
    }
    lastCheck_ = identifyByFile(*stream);
    // The host learns only yes or no; the reason for a refusal stays in lastCheck_.
    return lastCheck_ == HeaderCheck::matches ? kaRecognised : kaNotRecognised;
}

HeaderCheck GeoSpotAnalyzer::identifyByFile(KaFileStream& stream) {
    const char* imagePath = stream.pathName();
    // Returning here leaves headerPath_ and description_ as the previous identification set them.
    if (imagePath == nullptr) {
        return HeaderCheck::notLoaded;
    }
    try {
        // A path too long to compose names no header: the empty path never opens.
        headerPath_ = platform::seamSidePath(imagePath, rules::headerExtension).value_or(std::string());
    } catch (const std::bad_alloc&) {
        return HeaderCheck::noHeaderPath;
    }
    return checkHeaderFile(stream);
}

HeaderCheck GeoSpotAnalyzer::checkHeaderFile(KaFileStream& stream) {
    try {
        LoadedText header = loadTextFile(headerPath_);
        if (!header.isLoaded()) {
            return HeaderCheck::notLoaded;
        }
        // Parsing goes straight into the member, so a layout refused here or by the length check
        // below still replaces what lastDescription shows.
        if (!rules::readLayout(header.text(), header.length(), description_)) {
            return HeaderCheck::sizeMissing;
        }
        // The stream is asked for its length with the header still open.
        return stream.length() == rules::expectedImageLength(description_) ? HeaderCheck::matches
                                                                           : HeaderCheck::lengthDiffers;
    } catch (const platform::FileError&) {
        return HeaderCheck::fileError;
    } catch (const std::bad_alloc&) {
        return HeaderCheck::outOfMemory;
    }
}

KaFileReader* GeoSpotAnalyzer::createReader(KaFileStream* stream) {
    // The nothrow form turns a failed allocation of the reader object into null.
    return new (std::nothrow) GeoSpotReader(stream, headerPath_, description_);
}

// These texts have static storage, so the pointers stay valid after the analyzer is destroyed,
// while the module is loaded.
const char* GeoSpotAnalyzer::formatName() { return formatNameText; }
const char* GeoSpotAnalyzer::vendorName() { return vendorNameText; }
const char* GeoSpotAnalyzer::formatTitle() { return formatNameText; }
const char* const* GeoSpotAnalyzer::fileExtensions() { return extensionList; }
const char* GeoSpotAnalyzer::legalNotice() { return legalNoticeText; }

}  // namespace kaspotrd
