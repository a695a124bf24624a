// The sample encoding keys as GDAL's own reader of this header family takes them.
#include "kaspotrd_rules/sample_encoding.h"

#include <cstddef>

#include "kaspotrd_rules/ascii_case.h"

namespace kaspotrd::rules {

namespace {

// The first letter of GDAL's reader's word for a key, lower-cased; 0 when it reads none.
char wordInitial(const std::vector<ReaderLine>& lines, const char* keyword) {
    const std::string* word = readerValue(lines, {keyword});
    return word != nullptr ? asciiLower((*word)[0]) : '\0';
}

}  // namespace

SampleEncoding readSampleEncoding(const std::vector<ReaderLine>& lines) {
    SampleEncoding encoding;
    if (const std::string* word = readerValue(lines, {"NODATA_VALUE", "NODATA"})) {
        encoding.noData = plainDecimal(*word);
        if (!encoding.noData) {
            encoding.noDataWord = *word;
        }
    }
    const char byteOrder = wordInitial(lines, "BYTEORDER");
    encoding.bigEndian = byteOrder != 'i' && byteOrder != 'l';
    // As GDAL's reader: a negative no-data value without a pixel type means signed.
    const char pixelType = wordInitial(lines, "PIXELTYPE");
    encoding.pixelTypeSigned = pixelType == 's';
    encoding.signedSamples = encoding.pixelTypeSigned || (pixelType == 0 && encoding.noData && *encoding.noData < 0);
    const std::optional<std::string> pixelTypeLine = readerLineRest(lines, "PIXELTYPE");
    encoding.signedBytesMarked = pixelTypeLine && equalsIgnoringAsciiCase(*pixelTypeLine, "SIGNEDINT");
    const std::string* bits = readerValue(lines, {"NBITS"});
    // Without an NBITS line, bytes by the file's size, and signed only by a negative no-data value: a pixel type
    // read before the size is no longer taken as signed there.
    encoding.signedBytesTyped = encoding.signedSamples && (bits != nullptr ? plainInteger(*bits) == 8 : pixelType == 0);
    return encoding;
}

bool samplesSigned(std::uint32_t bits, const SampleEncoding& encoding) {
    if (bits == 16) {
        return encoding.signedSamples;
    }
    return bits == 8 ? encoding.signedBytesMarked : encoding.pixelTypeSigned;
}

SampleEncoding readSampleEncodingKeys(const char* text, std::int32_t textLength) {
    return readSampleEncoding(readerLines(text, static_cast<std::size_t>(textLength)));
}

}  // namespace kaspotrd::rules
