// The header keys the driver needs beyond what the module's interface carries.
#include "header_keys.h"

#include <gdal_version.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/header_check.h"
#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/raster_layout.h"
#include "kaspotrd_rules/reader_lines.h"
#include "kaspotrd_rules/row_plan.h"
#include "kaspotrd_rules/sample_encoding.h"
#include "kaspotrd_rules/spatial_keys.h"

namespace kaspotrd::gdal {

namespace {

using Lines = std::vector<rules::ReaderLine>;

// The first letter of GDAL's reader's word for a key, upper-cased; 0 when it reads none.
char wordInitial(const Lines& lines, const char* keyword) {
    const std::string* word = rules::readerValue(lines, {keyword});
    return word != nullptr ? static_cast<char>(std::toupper(static_cast<unsigned char>((*word)[0]))) : '\0';
}

// Why GDAL's reader lays out or encodes the samples otherwise than the module delivers them; empty when not.
std::string readerEncodingRefusal(const Lines& lines) {
    const std::string* layout = rules::readerValue(lines, {"LAYOUT"});
    if (layout != nullptr &&
        (rules::equalsIgnoringAsciiCase(*layout, "BIP") || rules::equalsIgnoringAsciiCase(*layout, "BSQ"))) {
        return "GDAL's own reader takes the header's last LAYOUT, " + *layout + ", not band-interleaved by line";
    }
    if (wordInitial(lines, "PIXELTYPE") == 'F') {
        return "GDAL's own reader takes the header's last PIXELTYPE, " + *rules::readerValue(lines, {"PIXELTYPE"}) +
               ", for floating-point samples";
    }
    return {};
}

struct LayoutKey {
    const char* keyword;
    std::int32_t moduleValue;
};

// The layout keys as the module read them, BAND_RGB as its reader reads it.
std::array<LayoutKey, 9> moduleLayout(const char* text, std::int32_t textLength, const rules::RasterLayout& layout) {
    std::int32_t bandOrder = rules::defaultBandOrderCode;
    rules::findLong("BAND_RGB", text, textLength, bandOrder);
    return {{{"NCOLS", layout.width},
             {"NROWS", layout.height},
             {"NBITS", layout.bitsPerSample},
             {"NBANDS", layout.bandCount},
             {"SKIPBYTES", layout.skipBytes},
             {"BANDROWBYTES", layout.bandRowBytes},
             {"TOTALROWBYTES", layout.totalRowBytes},
             {"RECORDSKIPBYTES", layout.recordSkipBytes},
             {"BAND_RGB", bandOrder}}};
}

// Whether GDAL's reader opens a header at all: it needs NCOLS and NROWS, each above 0.
bool readerOpens(const Lines& lines) {
    for (const char* keyword : {"NCOLS", "NROWS"}) {
        const std::string* word = rules::readerValue(lines, {keyword});
        if (word == nullptr) {
            return false;
        }
        std::optional<std::int32_t> value = rules::plainInteger(*word);
        if (value && *value <= 0) {
            return false;
        }
    }
    return true;
}

// How the module, which takes a key's first line (keyword_scan.h), reads a layout key otherwise than GDAL's
// reader, which takes its last (a key written twice, after a zero byte, indented, with no blank after it...);
// empty when they read every one alike, or when GDAL's reader cannot open the header at all.
std::string layoutReadOtherwise(const char* text, std::int32_t textLength, const Lines& lines,
                                const rules::RasterLayout& layout) {
    if (!readerOpens(lines)) {
        return {};
    }
    for (const LayoutKey& key : moduleLayout(text, textLength, layout)) {
        const std::string* word = rules::readerValue(lines, {key.keyword});
        const std::string moduleReading = std::string(key.keyword) + " " + std::to_string(key.moduleValue);
        if (word == nullptr) {
            if (rules::locateKeyword(key.keyword, text, textLength) != nullptr) {
                return "the module reads " + moduleReading + " where GDAL's own reader reads no " + key.keyword;
            }
            continue;
        }
        std::optional<std::int32_t> value = rules::plainInteger(*word);
        if (!value || *value != key.moduleValue) {
            return "the module reads " + moduleReading + ", GDAL's own reader " + key.keyword + " " + *word;
        }
    }
    return {};
}

// Whether GDAL's own reader takes the header's bytes as signed, by the rule of the GDAL built against.
bool readsSignedBytes(const rules::SampleEncoding& encoding) {
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 7, 0)
    return encoding.signedBytesTyped;
#else
    return encoding.signedBytesMarked;
#endif
}

}  // namespace

std::optional<HeaderKeys> scanHeaderKeys(const char* text, std::int32_t textLength, std::string& error) {
    HeaderKeys keys;
    if (!rules::readLayout(text, textLength, keys.layout)) {
        error = "the header gives no NCOLS or no NROWS";
        return std::nullopt;
    }
    error = host::encodingRefusal(text, textLength);
    const Lines lines = rules::readerLines(text, static_cast<std::size_t>(textLength));
    if (error.empty()) {
        error = readerEncodingRefusal(lines);
    }
    if (!error.empty()) {
        return std::nullopt;
    }
    const rules::SampleEncoding encoding = rules::readSampleEncoding(lines);
    if (!encoding.noDataWord.empty()) {
        error = "GDAL's own reader may read the header's no-data value " + encoding.noDataWord + " otherwise";
        return std::nullopt;
    }
    keys.noData = encoding.noData;
    keys.bigEndian = encoding.bigEndian;
    keys.pixelTypeSigned = encoding.pixelTypeSigned;
    keys.signedSamples = encoding.signedSamples;
    keys.signedBytes = readsSignedBytes(encoding);
    rules::HeaderGeoreferencing georeferencing = rules::readGeoreferencing(lines, keys.layout.height);
    if (!georeferencing.certain) {
        error = georeferencing.why;
        return std::nullopt;
    }
    keys.geoTransform = georeferencing.geoTransform;
    if (rules::hasProjectionLine(lines)) {
        keys.projectionText.assign(text, static_cast<std::size_t>(textLength));
    }
    keys.layoutDifference = layoutReadOtherwise(text, textLength, lines, keys.layout);
    return keys;
}

}  // namespace kaspotrd::gdal
