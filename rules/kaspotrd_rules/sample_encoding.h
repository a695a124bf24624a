// How a header says its integer samples are encoded beyond their size: byte order, sign and no-data value, each
// as GDAL's own reader of this header family (EHdr) takes it, so that every host shows a 16-bit sample, and a
// signed byte, as that reader does.
#ifndef KASPOTRD_RULES_SAMPLE_ENCODING_H
#define KASPOTRD_RULES_SAMPLE_ENCODING_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kaspotrd_rules/reader_lines.h"

namespace kaspotrd::rules {

struct SampleEncoding {
    bool bigEndian = true;         // BYTEORDER: I or L little-endian, anything else (M, MOTOROLA) big-endian
    bool pixelTypeSigned = false;  // PIXELTYPE's word begins with S
    bool signedSamples = false;    // that, or without PIXELTYPE a negative no-data value: signed 16-bit samples
    // Signed bytes, by the two rules of GDAL's reader: before 3.7 it marks bytes PIXELTYPE=SIGNEDBYTE where the
    // first PIXELTYPE line is the whole word SIGNEDINT (letter case aside); from 3.7 on it types them Int8 where
    // they are signed as 16-bit samples are (signedSamples) and an NBITS line says 8, or, without NBITS and
    // PIXELTYPE lines, where a negative no-data value makes them signed.
    bool signedBytesMarked = false;
    bool signedBytesTyped = false;
    std::optional<double> noData;  // NODATA_VALUE or NODATA, a plain decimal number
    std::string noDataWord;        // the no-data word as written, when it is no plain number (noData then empty)
};

// Whether samples of bits bits are signed as GDAL 3.6's reader shows them, the rule kaspot keeps: 16-bit ones
// by signedSamples, bytes by signedBytesMarked, and smaller ones (which no reader delivers signed) by PIXELTYPE.
bool samplesSigned(std::uint32_t bits, const SampleEncoding& encoding);

// The encoding keys of the header's lines (reader_lines.h).
SampleEncoding readSampleEncoding(const std::vector<ReaderLine>& lines);

// The same from the header text of textLength bytes, zero bytes included.
SampleEncoding readSampleEncodingKeys(const char* text, std::int32_t textLength);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_SAMPLE_ENCODING_H
