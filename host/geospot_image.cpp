// One GeoSPOT image as kaspot drives it through the module.
#include "geospot_image.h"

#include <cstring>

#include "exit_codes.h"
#include "host_platform.h"
#include "platform/path_parts.h"

namespace kaspot {

namespace {

// Drives the module's analyzer and reader over one stream, which the image owns. The analyzer
// first judges the stream, then makes the reader, and the reader must have been opened before tags
// or rows are asked for, as neither call tests for a missing one. Each tag comes back as one
// KaWord, which the helpers turn into an integer, a float or a palette, or into an empty optional
// when the reader answers 0.
constexpr KaWord readMode = 0;

std::optional<KaWord> askTag(KaFileReader& reader, std::uint32_t tag) {
    KaWord answer = 0;
    if (reader.getTag(tag, &answer) == 0) {
        return std::nullopt;
    }
    return answer;
}

// Integers and floats come in the low 32 bits of the word.
std::optional<std::uint32_t> integerTag(KaFileReader& reader, std::uint32_t tag) {
    std::optional<KaWord> word = askTag(reader, tag);
    if (!word) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*word);
}

std::optional<float> floatTag(KaFileReader& reader, std::uint32_t tag) {
    std::optional<std::uint32_t> bits = integerTag(reader, tag);
    if (!bits) {
        return std::nullopt;
    }
    float value = 0;
    // The bits are copied, not converted: the word 0x43960000 is 300.0 as a float, while a cast
    // would give about 1.13 billion.
    std::memcpy(&value, &*bits, sizeof value);
    return value;
}

std::optional<Palette> paletteTag(KaFileReader& reader) {
    std::optional<KaWord> word = askTag(reader, kaTagColorMap);
    // Here the word is an address, so 0 counts as no colour map even when the reader answered the
    // tag. The entries are copied out, and the result no longer depends on the module's own table.
    if (!word || *word == 0) {
        return std::nullopt;
    }
    Palette palette{};
    std::memcpy(palette.data(), reinterpret_cast<const void*>(*word), sizeof palette);
    return palette;
}

}  // namespace

std::string sideFilePath(const std::string& imagePath, const std::string& extension) {
    // A path the module cannot compose names no side file: the module then counts the file as absent.
    return kaspotrd::platform::sidePath(imagePath, extension).value_or(std::string());
}

GeoSpotImage::GeoSpotImage(const LoadedModule& module, const std::string& path)
    : path_(path), analyzer_(module.newAnalyzer()), stream_(std::make_unique<ImageStream>(path)) {}

bool GeoSpotImage::recognise() { return analyzer_->identify(stream_.get(), nullptr) == kaRecognised; }

void GeoSpotImage::openReader() {
    reader_.reset(analyzer_->createReader(stream_.get()));
    if (!reader_) {
        throw HostError(exitOpenRefused, "the module made no reader for " + path_);
    }
    // Making the reader is not enough: open can still refuse by returning 0, and the reader is
    // then of no use for tags or rows.
    if (reader_->open(readMode) == 0) {
        throw HostError(exitOpenRefused, "the module refused to open " + path_ + " (see " +
                                             sideFilePath(path_, ".hdr") +
                                             ": one or three bands, BAND_RGB 1, 123, 3 or 321, and row sizes "
                                             "that fit together)");
    }
}

ImageTags GeoSpotImage::tags() const {
    KaFileReader& reader = *reader_;
    ImageTags tags;
    tags.width = integerTag(reader, kaTagImageWidth);
    tags.height = integerTag(reader, kaTagImageLength);
    tags.bitsPerSample = integerTag(reader, kaTagBitsPerSample);
    tags.photometric = integerTag(reader, kaTagPhotometricInterpretation);
    tags.samplesPerPixel = integerTag(reader, kaTagSamplesPerPixel);
    tags.xResolution = floatTag(reader, kaTagXResolution);
    tags.yResolution = floatTag(reader, kaTagYResolution);
    tags.resolutionUnit = integerTag(reader, kaTagResolutionUnit);
    tags.colorMap = paletteTag(reader);
    return tags;
}

bool GeoSpotImage::readRow(std::uint32_t row, std::uint8_t* buffer) {
    // No buffer length is passed on, so the caller sets the bound beforehand through the stream's
    // guardBuffer, as RowSource does.
    return reader_->readRow(static_cast<std::int32_t>(row), buffer) != 0;
}

std::string GeoSpotImage::notRecognisedReason() const {
    std::string header = sideFilePath(path_, ".hdr");
    // recognise gives only yes or no, so the header is looked for here to tell a missing one from
    // one that does not match the image.
    if (!platform::fileExists(header)) {
        return path_ + " is not recognised as a GeoSPOT image: its header " + header + " does not exist";
    }
    return path_ + " is not recognised as a GeoSPOT image: its header " + header + " does not describe a file of " +
           std::to_string(stream_->size()) + " bytes";
}

}  // namespace kaspot
