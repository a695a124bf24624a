// What kaspot info tells the holder of an image, read from its header as the GDAL driver and kaspot's
// conversions read it.
#include "cli/image_facts.h"

#include <memory>

#include "convert/georeference.h"
#include "host/header_check.h"
#include "host/host_system.h"
#include "host/image_stream.h"
#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/reader_lines.h"
#include "kaspotrd_rules/row_plan.h"
#include "kaspotrd_rules/sample_encoding.h"
#include "kaspotrd_rules/side_files.h"

namespace kaspot {

namespace {

namespace rules = kaspotrd::rules;
using kaspotrd::host::ImageTags;

// Builds one ImageFacts record from a header's text: the text an image object already holds, or
// text read here from beside a path the module did not recognise. Both entry points meet in
// headerFacts, which fills the record in a fixed order of layout, shape, samples and georeference,
// because the later steps read the bits, rows and no-data value that the earlier ones set. An
// empty header, or one without its sizes, ends the filling early with headerProblem set and the
// remaining fields at their defaults. Each entry point then adds the size of the file, whatever
// became of the header.
std::optional<std::uint32_t> counted(std::int32_t value) {
    return value >= 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(value)) : std::nullopt;
}

// The word is not judged here: one the driver does not read still comes back, and encodingRefusal
// says why it is refused.
std::string layoutWord(const std::string& header) {
    std::string word;
    if (!rules::findWord("LAYOUT", header.data(), static_cast<std::int32_t>(header.size()), word)) {
        return "BIL";
    }
    return rules::asciiUpperText(word);
}

// The band type the driver gives the samples: bytes for 8 bits and fewer (unpacked), 16-bit integers signed as
// the header's encoding says; none for sizes it does not read, or signed samples of fewer than 8 bits.
const char* gdalDataType(const ImageFacts& facts) {
    // A refused encoding outranks the sample size: 8-bit samples with a refusal get no type,
    // though the switch alone would say Byte.
    if (!facts.bits || !facts.encodingRefusal.empty()) {
        return nullptr;
    }
    switch (*facts.bits) {
        case 16:
            return facts.signedSamples ? "Int16" : "UInt16";
        case 8:
            return "Byte";
        case 1:
        case 2:
        case 4:
            return facts.signedSamples ? nullptr : "Byte";
        default:
            return nullptr;
    }
}

// The name a WKT text gives its reference: the first quoted word, within the brackets of its opening keyword.
std::string wktName(const std::string& text) {
    const std::size_t bracket = text.find('[');
    // Without a bracket, open takes over npos, so the test below covers a missing bracket, nothing
    // after it, and a first character that is no quote. For GEOGCS["WGS 84"] the bracket is at 6,
    // open at 7 and close at 14, which gives the 6 characters WGS 84.
    const std::size_t open = bracket == std::string::npos ? bracket : text.find_first_not_of(" \t\r\n", bracket + 1);
    if (open == std::string::npos || text[open] != '"') {
        return {};
    }
    const std::size_t close = text.find('"', open + 1);
    // An unclosed quote gives an empty name, and crsName then tries the projection line.
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

// The name of the spatial reference text: PROJ's, else the WKT's own, else what an ESRI projection line says.
std::string crsName(const ImageGeoreference& georeference, const std::string& text) {
    if (georeference.crs && !georeference.crs->name.empty()) {
        return georeference.crs->name;
    }
    std::string name = wktName(text);
    if (name.empty()) {
        const std::vector<rules::ReaderLine> lines = rules::readerLines(text.data(), text.size());
        name = rules::readerLineRest(lines, "Projection").value_or(std::string());
    }
    return name;
}

// A text that PROJ makes nothing of still gives facts, with the name found in the text and no EPSG
// code; none means there was no text.
std::optional<CrsFacts> crsFacts(const ImageGeoreference& georeference, const std::string& header) {
    if (!georeference.spatialReference) {
        return std::nullopt;
    }
    const std::string& text = *georeference.spatialReference;
    CrsFacts crs;
    crs.name = crsName(georeference, text);
    crs.epsg = georeference.crs ? georeference.crs->epsg : std::nullopt;
    // The source is told by comparison: a reference that equals the whole header text came from
    // the header.
    crs.fromHeader = text == header;
    return crs;
}

std::vector<std::string> foundSideFiles(const std::string& image) {
    std::vector<const char*> extensions(rules::moduleSideExtensions.begin(), rules::moduleSideExtensions.end());
    extensions.push_back(rules::projectionExtension);
    extensions.push_back(rules::statisticsExtension);
    extensions.insert(extensions.end(), rules::worldFileExtensions.begin(), rules::worldFileExtensions.end());
    std::vector<std::string> found;
    for (const char* extension : extensions) {
        // A path that comes back is no proof of a file, hence the second test before it is listed.
        std::optional<std::string> path = rules::existingSidePath(image, extension);
        if (path && kaspotrd::host::system::fileExists(*path)) {
            found.push_back(*path);
        }
    }
    return found;
}

// The sign has to be settled before gdalDataType is asked, since that reads facts.signedSamples.
// Unknown bits count as 0 for the sign and give no data type.
void addSampleFacts(ImageFacts& facts, const rules::SampleEncoding& encoding) {
    facts.bigEndian = encoding.bigEndian;
    const std::uint32_t bits = facts.bits.value_or(0);
    facts.signedSamples = rules::samplesSigned(bits, encoding);
    facts.dataType = gdalDataType(facts);
    facts.noData = encoding.noData;
    facts.noDataWord = encoding.noDataWord;
}

// False, with nothing added, when the header lacks NCOLS or NROWS.
bool addLayoutFacts(ImageFacts& facts, const std::string& header) {
    const auto length = static_cast<std::int32_t>(header.size());
    if (!rules::readLayout(header.data(), length, facts.layout)) {
        return false;
    }
    facts.interleave = layoutWord(header);
    facts.encodingRefusal = kaspotrd::host::encodingRefusal(header.data(), length);
    if (facts.layout.bandCount == 3) {
        // The default stays in code when the key is absent, so the result of findLong need not be
        // looked at.
        std::int32_t code = rules::defaultBandOrderCode;
        rules::findLong("BAND_RGB", header.data(), length, code);
        facts.bandOrder = code;
    }
    // The offset of the row after the last is the size the file should have: 100 rows of 300 bytes
    // with no skip make 30000. A negative height is kept out because the cast would turn -1 into
    // 4294967295 rows.
    if (facts.layout.height >= 0) {
        facts.expectedFileSize = rules::rowOffset(facts.layout, static_cast<std::uint32_t>(facts.layout.height));
    }
    return true;
}

// The reader's answers where it gave them, else what the header says.
void addShape(ImageFacts& facts, const ImageTags* tags) {
    const rules::RasterLayout& layout = facts.layout;
    // The four answers are taken together or not at all, so a width from the reader is not paired
    // with a band count from the header.
    const bool answered =
        tags != nullptr && tags->width && tags->height && tags->bitsPerSample && tags->samplesPerPixel;
    facts.columns = answered ? tags->width : counted(layout.width);
    facts.rows = answered ? tags->height : counted(layout.height);
    facts.bits = answered ? tags->bitsPerSample : counted(layout.bitsPerSample);
    facts.bands = answered ? tags->samplesPerPixel : counted(layout.bandCount);
}

// The facts of imagePath's header text, read by whoever read it, with the reader's answers where it gave them.
ImageFacts headerFacts(const std::string& imagePath, const std::string& header, const rules::SampleEncoding& encoding,
                       const ImageTags* tags) {
    ImageFacts facts;
    facts.sideFiles = foundSideFiles(imagePath);
    if (header.empty()) {
        facts.headerProblem = "the header is empty";
        return facts;
    }
    if (!addLayoutFacts(facts, header)) {
        facts.headerProblem = "NCOLS or NROWS is missing";
        return facts;
    }
    addShape(facts, tags);
    addSampleFacts(facts, encoding);
    const ImageGeoreference georeference = readGeoreference(imagePath, header, facts.rows.value_or(0), facts.noData);
    facts.transform = georeference.tags.transform;
    facts.worldFile = georeference.worldFile;
    facts.placeLeftOut = georeference.placeLeftOut;
    facts.crs = crsFacts(georeference, header);
    return facts;
}

}  // namespace

ImageFacts imageFacts(const kaspotrd::host::OpenedImage& image) {
    const ImageTags& tags = image.tags();
    ImageFacts facts = headerFacts(image.path(), image.headerText(), image.sampleEncoding(), &tags);
    // With no text to read, the refusal says more than "the header is empty" and replaces it. A
    // refusal beside a text that was read leaves headerProblem alone.
    if (!image.headerEncodingRefusal().empty() && image.headerText().empty()) {
        facts.headerProblem = image.headerEncodingRefusal();
    }
    facts.actualFileSize = image.stream().size();
    return facts;
}

ImageFacts unrecognisedImageFacts(const std::string& path) {
    std::string error;
    std::optional<std::string> headerPath = rules::existingSidePath(path, rules::headerExtension);
    std::optional<std::vector<char>> text =
        headerPath ? kaspotrd::host::readHeaderText(*headerPath, error) : std::nullopt;
    if (!headerPath) {
        error = "the header's path would be longer than a path may be";
    }
    std::string header;
    rules::SampleEncoding encoding;
    if (text) {
        // The last byte of the buffer is not part of the text: 100 bytes make a header of 99. This
        // relies on the buffer holding at least one byte.
        const auto length = static_cast<std::int32_t>(text->size() - 1);
        header.assign(text->data(), static_cast<std::size_t>(length));
        encoding = rules::readSampleEncodingKeys(text->data(), length);
    }
    ImageFacts facts = headerFacts(path, header, encoding, nullptr);
    // headerFacts has called the unread header empty; the reason it could not be read takes that
    // place.
    if (!error.empty()) {
        facts.headerProblem = error;
    }
    kaspotrd::host::Failure failure;
    // A file that cannot be opened only leaves the actual size unset; the failure goes no further.
    if (std::unique_ptr<kaspotrd::host::ImageStream> stream = kaspotrd::host::ImageStream::openFile(path, failure)) {
        facts.actualFileSize = stream->size();
    }
    return facts;
}

}  // namespace kaspot
