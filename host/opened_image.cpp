// One image as a host drives it through the module.
#include "host/opened_image.h"

#include <cstring>
#include <utility>
#include <vector>

#include "host/header_check.h"
#include "host/host_system.h"
#include "host/image_stream.h"
#include "kaspotrd_rules/raster_layout.h"
#include "kaspotrd_rules/row_plan.h"
#include "kaspotrd_rules/side_files.h"
#include "kaspotrd_rules/side_paths.h"

namespace kaspotrd::host {

namespace {

// Takes one image through the module in two steps: recognise ties a stream to a new analyzer and
// asks whether it knows the file, then openReader makes a reader, checks the header, opens the
// reader and takes its tags. Rows can be read only after both have succeeded. The stream is owned
// here and lent to the module as a plain pointer. What checkHeader learns of the header is kept,
// and row offsets and refusal messages draw on it later.
constexpr KaWord readMode = 0;

// A zero return means the reader does not have the tag, which keeps a missing tag apart from one
// whose value is 0.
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
    // The word holds the float's bit pattern, so the bytes are copied, not converted: 0x42900000
    // becomes 72.0, where a cast would give 1116733440.
    float value = 0;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
}

// The map is read in place while the reader lives, so it is copied out.
std::optional<Palette> paletteTag(KaFileReader& reader) {
    std::optional<KaWord> word = askTag(reader, kaTagColorMap);
    // The word is an address here, so 0 is a null map and counts as no map at all.
    if (!word || *word == 0) {
        return std::nullopt;
    }
    Palette palette{};
    // The copy takes the full size of Palette whatever the image's depth, so the module's map must
    // be at least that long.
    std::memcpy(palette.data(), reinterpret_cast<const void*>(*word), sizeof palette);
    return palette;
}

// Each tag is optional by itself: one the reader lacks stays empty and does not fail the open.
ImageTags readTags(KaFileReader& reader) {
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

}  // namespace

std::unique_ptr<OpenedImage> OpenedImage::recognise(const LoadedModule& module, const std::string& path,
                                                    Failure& failure) {
    std::unique_ptr<ImageStream> openedStream = ImageStream::openFile(path, failure);
    if (!openedStream) {
        return nullptr;
    }
    return recognise(module, std::move(openedStream), path, failure);
}

std::unique_ptr<OpenedImage> OpenedImage::recognise(const LoadedModule& module, std::unique_ptr<HostStream> hostStream,
                                                    std::string shownPath, Failure& failure) {
    AnalyzerPointer madeAnalyzer = module.newAnalyzer(failure);
    if (!madeAnalyzer) {
        return nullptr;
    }
    // The image takes over the stream and analyzer before identify runs, so that
    // notRecognisedReason can use them and a refusal frees both on return.
    std::unique_ptr<OpenedImage> image(
        new OpenedImage(std::move(shownPath), std::move(madeAnalyzer), std::move(hostStream)));
    if (image->analyzer_->identify(image->stream_.get(), nullptr) != kaRecognised) {
        failure = {Status::notRecognised, image->notRecognisedReason()};
        return nullptr;
    }
    return image;
}

OpenedImage::OpenedImage(std::string path, AnalyzerPointer analyzer, std::unique_ptr<HostStream> stream)
    : path_(std::move(path)), analyzer_(std::move(analyzer)), stream_(std::move(stream)) {}

// The order matters: the header is checked before the module's open acts on it, and the tags are
// asked for only once that open has succeeded.
bool OpenedImage::openReader(Failure& failure) {
    reader_.reset(analyzer_->createReader(stream_.get()));
    if (!reader_) {
        failure = {Status::openRefused, "the module made no reader for " + path_};
        return false;
    }
    if (!checkHeader()) {
        failure = {Status::openRefused, "refused to open " + path_ + ": its header " + shownHeaderPath() +
                                            " describes band rows longer than the whole file of " +
                                            std::to_string(stream_->size()) + " bytes"};
        // With the reader gone, an image refused here cannot be read from by way of a reader that
        // was never opened.
        reader_.reset();
        return false;
    }
    if (reader_->open(readMode) == 0) {
        failure = {Status::openRefused, openRefusedMessage()};
        return false;
    }
    tags_ = readTags(*reader_);
    return true;
}

// Empty until openReader has read a header that yields a layout.
std::optional<std::uint64_t> OpenedImage::rowOffset(std::uint32_t row) const {
    return layout_ ? rules::rowOffset(*layout_, row) : std::nullopt;
}

// Needs a successful openReader first, as reader_ is not tested here. The buffer must hold a whole
// delivered row, and row must fit a signed 32-bit number.
bool OpenedImage::readRow(std::uint32_t row, std::uint8_t* buffer) {
    return reader_->readRow(static_cast<std::int32_t>(row), buffer) != 0;
}

// False only when the band rows do not fit the file; other faults found are just recorded, and the
// module's own open decides on them.
bool OpenedImage::checkHeader() {
    std::string error;
    std::optional<std::vector<char>> text = readHeaderText(moduleSidePath(".hdr"), error);
    headerRead_ = text.has_value();
    if (!text) {
        // The module's open judges a header it cannot read either.
        headerEncodingRefusal_ = error;
        // Everything from an earlier header is cleared, so that no offset or message can rest on a
        // header that is no longer readable.
        deliveredRowBytes_.reset();
        layout_.reset();
        sampleEncoding_ = {};
        headerText_.clear();
        openRefusal_.clear();
        return true;
    }
    // The text carries one extra byte at its end, which the length leaves out: 121 bytes held make
    // a length of 120.
    auto length = static_cast<std::int32_t>(text->size() - 1);
    headerEncodingRefusal_ = encodingRefusal(text->data(), length);
    deliveredRowBytes_ = host::deliveredRowBytes(text->data(), length);
    rules::RasterLayout layout;
    layout_ =
        rules::readLayout(text->data(), length, layout) ? std::optional<rules::RasterLayout>(layout) : std::nullopt;
    sampleEncoding_ = rules::readSampleEncodingKeys(text->data(), length);
    // Assigned with its length, the text keeps any zero byte inside it and what follows.
    headerText_.assign(text->data(), static_cast<std::size_t>(length));
    openRefusal_ = openRefusal(text->data(), length);
    return threeBandRowsFit(text->data(), length, stream_->size());
}

// What checkHeader found in the header; when it found nothing the module refuses there, the module failed to
// read the image or its header, or to find memory.
std::string OpenedImage::openRefusedMessage() const {
    std::string refused = "the module refused to open " + path_;
    // This case comes first because openRefusal_ is also empty when the header was not read, and
    // would pass for a header without faults.
    if (!headerRead_) {
        return refused + " (" + headerEncodingRefusal_ + ")";
    }
    if (openRefusal_.empty()) {
        return refused + " (it could not read the image or its header " + shownHeaderPath() + ", or ran out of memory)";
    }
    return refused + " (see " + shownHeaderPath() + ": " + openRefusal_ + ")";
}

// Starts from the stream's path, not the shown one, because the stream is what the module is
// given.
std::string OpenedImage::moduleSidePath(const std::string& extension) const {
    // A path the module cannot compose names no side file: the module then counts the file as absent.
    return rules::existingSidePath(stream_->pathName(), extension).value_or(std::string());
}

// A stream over a file of the host's own names its side files where the host put them, which the user does not
// know: messages name the joined path beside the shown one instead.
std::string OpenedImage::shownSidePath(const std::string& extension, const std::string& moduleSide) const {
    if (path_ == stream_->pathName()) {
        return moduleSide;
    }
    return rules::sidePath(path_, extension).value_or(std::string());
}

std::string OpenedImage::shownHeaderPath() const { return shownSidePath(".hdr", moduleSidePath(".hdr")); }

// Tells apart a missing header, one that cannot be read and one that does not match the file's
// size, in that order.
std::string OpenedImage::notRecognisedReason() const {
    std::string moduleHeader = moduleSidePath(".hdr");
    std::string header = shownSidePath(".hdr", moduleHeader);
    if (!system::fileExists(moduleHeader)) {
        return path_ + " is not recognised as a GeoSPOT image: its header " + header + " does not exist";
    }
    std::string mismatch = path_ + " is not recognised as a GeoSPOT image: its header " + header +
                           " does not describe a file of " + std::to_string(stream_->size()) + " bytes";
    std::string error;
    // The header is read afresh because recognition comes before openReader, so checkHeader has
    // stored nothing yet.
    std::optional<std::vector<char>> text = readHeaderText(moduleHeader, error);
    if (!text) {
        return mismatch + " (" + error + ")";
    }
    return mismatch + ": " + describedLength(text->data(), static_cast<std::int32_t>(text->size() - 1));
}

// Empty means no refusal, so the path is put in front only when there is one. Before openReader
// has checked the header there is nothing to report.
std::string headerRefusal(const OpenedImage& image) {
    const std::string& refusal = image.headerEncodingRefusal();
    return refusal.empty() ? refusal : image.path() + ": " + refusal;
}

}  // namespace kaspotrd::host
