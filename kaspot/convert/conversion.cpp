// The conversion pipeline: what kaspot makes of an opened image, and its rows read through the module into an
// encoder.
#include "convert/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "convert/sample_rows.h"
#include "host/palette.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

[[noreturn]] void unsupported(const std::string& message) { throw ExitError(exitUnsupported, message); }

std::unique_ptr<RowEncoder> makeEncoder(OutputFormat format, std::FILE* file, const std::string& name,
                                        const RasterShape& shape, const Compression& compression) {
    switch (format) {
        case OutputFormat::png:
            return makePngEncoder(file, name, shape, compression);
        case OutputFormat::tiff:
            return makeTiffEncoder(file, name, shape, compression);
        case OutputFormat::ppm:
            return makePpmEncoder(file, name, shape);
        case OutputFormat::pgm:
            break;
    }
    return makePgmEncoder(file, name, shape);
}

// The bytes of the row buffer: the row the module delivers (a one-band row is TOTALROWBYTES less the record
// skip, which the tags do not tell), within what the file holds, and never less than a row's samples.
std::size_t rowBufferBytes(const host::OpenedImage& image, std::size_t sampleRowBytes) {
    std::uint64_t delivered = image.deliveredRowBytes().value_or(0);
    return delivered > sampleRowBytes && delivered <= image.stream().size() ? static_cast<std::size_t>(delivered)
                                                                            : sampleRowBytes;
}

// The bytes width samples of bits bits in bands bands take, the last byte filled up.
std::uint64_t packedRowBytes(std::uint32_t width, std::uint32_t bands, std::uint32_t bits) {
    return (std::uint64_t{width} * bands * bits + 7) / 8;
}

// The row buffer, guarded so that the module cannot write past it. Rows that come exactly as the output holds
// them (no padding, samples as the encoder takes them; three bands always) are delivered straight into a place
// the encoder lends instead, guarded in the same way. Rows may be read from any row on: the stream is put where
// a row begins unless it stands there.
class RowSource {
public:
    RowSource(host::OpenedImage& image, const Conversion& conversion)
        : image_(image),
          outputRowBytes_(rowBytesOf(conversion.shape)),
          buffer_(rowBufferBytes(
              image, packedRowBytes(image.tags().width.value_or(0), conversion.shape.bands, conversion.samples.bits))),
          height_(image.tags().height.value_or(0)) {}

    const std::uint8_t* row(std::uint32_t number) {
        require(readInto(number, buffer_.data(), buffer_.size()), number);
        return buffer_.data();
    }

    // True when the module delivers rows of exactly the bytes of an output row.
    bool deliversOutputRows() const { return image_.deliveredRowBytes() == outputRowBytes_; }

    // Row number straight into place, which holds one output row.
    void rowInto(std::uint32_t number, std::uint8_t* place) {
        require(readInto(number, place, outputRowBytes_), number);
    }

private:
    bool readInto(std::uint32_t number, std::uint8_t* place, std::size_t capacity) {
        if (number != next_ && !placeAt(number)) {
            return false;
        }
        image_.stream().guardBuffer(place, capacity);
        next_ = number + 1;
        return image_.readRow(number, place);
    }

    // The stream put where row number begins: row 0 places it itself, and a row read leaves it at the next. A
    // header without row offsets is read on from row 0 to it.
    bool placeAt(std::uint32_t number) {
        if (number == 0) {
            return true;
        }
        if (std::optional<std::uint64_t> offset = image_.rowOffset(number)) {
            image_.stream().placeAt(*offset);
            return true;
        }
        for (std::uint32_t passed = number < next_ ? 0 : next_; passed < number; ++passed) {
            if (!readInto(passed, buffer_.data(), buffer_.size())) {
                return false;
            }
        }
        return true;
    }

    void require(bool delivered, std::uint32_t number) const {
        if (!delivered) {
            throw ExitError(exitRowNotDelivered, "the reader did not deliver row " + std::to_string(number) + " of " +
                                                     std::to_string(height_));
        }
    }

    host::OpenedImage& image_;
    std::size_t outputRowBytes_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t height_;
    std::uint32_t next_ = 0;  // the row the stream stands at
};

// A stretch's table of greys by sample code, from the given range or else the samples' own, read once for it:
// height rows of width samples laid out by rowPlan, readRow(number) giving each. Sub-byte codes index the first
// entries; the table has one for every byte so that no lookup can leave it.
template <typename ReadRow>
std::vector<std::uint8_t> stretchTable(const SamplePlan& samples, const SamplePlan& rowPlan, std::uint32_t width,
                                       std::uint32_t height, ReadRow readRow) {
    if (!samples.stretch) {
        return {};
    }
    std::optional<ValueRange> range;
    if (samples.low && samples.high) {
        range = stretchRange(samples, nullptr);
    } else {
        SeenCodes seen(samples.bits);
        for (std::uint32_t row = 0; row < height; ++row) {
            seen.markRow(readRow(row), width, rowPlan);
        }
        range = stretchRange(samples, &seen);
    }
    std::vector<std::uint8_t> greys = stretchGreys(samples, range);
    greys.resize(std::max<std::size_t>(greys.size(), 256), 0);
    return greys;
}

// A row that goes out as delivered: straight into the encoder's place when the module delivers exactly it.
void passRow(RowSource& source, RowEncoder& encoder, std::uint32_t row) {
    std::uint8_t* place = source.deliversOutputRows() ? encoder.nextRowPlace() : nullptr;
    if (place != nullptr) {
        source.rowInto(row, place);
        encoder.rowPlaced();
    } else {
        encoder.writeRow(source.row(row));
    }
}

// A row whose samples change on the way: into the encoder's place, or else into changed.
void changeRow(RowSource& source, const RowTransform& transform, RowEncoder& encoder, std::uint32_t row,
               std::vector<std::uint8_t>& changed) {
    std::uint8_t* place = encoder.nextRowPlace();
    transform.apply(source.row(row), place != nullptr ? place : changed.data());
    if (place != nullptr) {
        encoder.rowPlaced();
    } else {
        encoder.writeRow(changed.data());
    }
}

// The window's columns of the image's rows, as the resampler takes them: one band unpacked to a byte a sample or
// swapped to big-endian, columns left of the window dropped.
class WindowRows {
public:
    WindowRows(RowSource& source, const Conversion& conversion, std::uint32_t imageWidth)
        : source_(source),
          window_(conversion.window),
          pixelBytes_(std::size_t{conversion.codes.bands} * conversion.codes.sampleBytes),
          unpack_(unstretched(conversion.samples), imageWidth, {}),
          unpacked_(unpack_.asDelivered() ? 0 : std::size_t{imageWidth} * pixelBytes_) {}

    // Row number of the window into place, which holds the window's width.
    void read(std::uint32_t number, std::uint8_t* place) {
        const std::uint8_t* row = source_.row(window_.y + number);
        if (!unpack_.asDelivered()) {
            unpack_.apply(row, unpacked_.data());
            row = unpacked_.data();
        }
        std::memcpy(place, row + window_.x * pixelBytes_, window_.width * pixelBytes_);
    }

private:
    static SamplePlan unstretched(SamplePlan plan) {
        plan.stretch = false;
        return plan;
    }

    RowSource& source_;
    PixelWindow window_;
    std::size_t pixelBytes_;
    RowTransform unpack_;
    std::vector<std::uint8_t> unpacked_;
};

// The plan of samples as the resampler hands them on: a byte each, or two bytes big-endian.
SamplePlan codePlan(const SamplePlan& samples) {
    SamplePlan plan = samples;
    plan.bits = samples.bits == 16 ? 16 : 8;
    plan.bigEndian = true;
    return plan;
}

// The window at the output's size: the window's rows read once each (twice for a stretch over its own range),
// resampled, and through a stretch's table where there is one.
void convertFramed(RowSource& source, const Conversion& conversion, std::uint32_t imageWidth, RowEncoder& encoder,
                   RowProgress& progress) {
    const RasterShape& shape = conversion.shape;
    WindowRows window(source, conversion, imageWidth);
    std::vector<std::uint8_t> windowRow(std::size_t{conversion.window.width} * conversion.codes.bands *
                                        conversion.codes.sampleBytes);
    const std::vector<std::uint8_t> greys =
        stretchTable(conversion.samples, codePlan(conversion.samples), conversion.window.width,
                     conversion.window.height, [&](std::uint32_t number) {
                         window.read(number, windowRow.data());
                         return windowRow.data();
                     });
    const Resampler resampler(conversion.codes, conversion.resampling, conversion.window.width,
                              conversion.window.height, shape.width, shape.height);
    ResampledRows rows(resampler, [&window](std::uint32_t number, std::uint8_t* place) {
        window.read(number, place);
    });
    const RowTransform stretch(codePlan(conversion.samples), shape.width, greys);
    std::vector<std::uint8_t> resampled(resampler.rowBytes());
    std::vector<std::uint8_t> changed(greys.empty() ? 0 : rowBytesOf(shape));
    progress.begin(shape.height, rowBytesOf(shape));
    for (std::uint32_t row = 0; row < shape.height; ++row) {
        std::uint8_t* place = encoder.nextRowPlace();
        if (greys.empty()) {
            rows.next(place != nullptr ? place : resampled.data());
        } else {
            rows.next(resampled.data());
            stretch.apply(resampled.data(), place != nullptr ? place : changed.data());
        }
        if (place != nullptr) {
            encoder.rowPlaced();
        } else {
            encoder.writeRow(greys.empty() ? resampled.data() : changed.data());
        }
        progress.rowsDone(row + 1);
    }
}

// The window asked, within the image of width by height pixels, or the whole image.
PixelWindow windowWithin(const std::string& image, const std::optional<PixelWindow>& asked, std::uint32_t width,
                         std::uint32_t height) {
    if (!asked) {
        return PixelWindow{0, 0, width, height};
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    const PixelWindow& window = *asked;
    if (std::uint64_t{window.x} + window.width > width) {
        unsupported("the window's right side, column " + std::to_string(std::uint64_t{window.x} + window.width) +
                    ", lies beyond " + image + ", which is " + size);
    }
    if (std::uint64_t{window.y} + window.height > height) {
        unsupported("the window's bottom side, row " + std::to_string(std::uint64_t{window.y} + window.height) +
                    ", lies beyond " + image + ", which is " + size);
    }
    return window;
}

// The output's size for frame over window: as asked, the height from the window's aspect ratio when not given
// (rounded, at least one row).
void frameSize(const std::string& image, const FrameRequest& frame, const PixelWindow& window, RasterShape& shape) {
    shape.width = frame.width.value_or(window.width);
    if (!frame.width) {
        shape.height = window.height;
        return;
    }
    if (frame.height) {
        shape.height = *frame.height;
        return;
    }
    // Below 2^64: the width is below 2^31, the window's sides below 2^32.
    std::uint64_t height =
        (2 * std::uint64_t{*frame.width} * window.height + window.width) / (2 * std::uint64_t{window.width});
    if (height > mostFrameSide) {
        unsupported("a width of " + std::to_string(*frame.width) + " gives " + image + " a height of " +
                    std::to_string(height) + ", beyond the " + std::to_string(mostFrameSide) +
                    " rows an output may have");
    }
    shape.height = static_cast<std::uint32_t>(std::max<std::uint64_t>(height, 1));
}

// The samples as the resampler takes them, and how: the image's no-data value where a sample can hold it.
SampleLayout codeLayout(const host::OpenedImage& opened, const SamplePlan& samples, std::uint32_t bands) {
    SampleLayout layout;
    layout.bands = bands;
    layout.sampleBytes = samples.bits == 16 ? 2 : 1;
    layout.signedSamples = samples.signedSamples;
    const std::optional<double> noData = opened.sampleEncoding().noData;
    if (noData && std::floor(*noData) == *noData && *noData >= lowestSample(layout) &&
        *noData <= highestSample(layout)) {
        layout.noData = static_cast<std::int32_t>(*noData);
    }
    return layout;
}

// A resolution of pixels of an output side made of a window's side: a pixel covers as much more as fewer of
// them cover it.
std::optional<float> scaledResolution(std::optional<float> resolution, std::uint32_t outputSide,
                                      std::uint32_t windowSide) {
    if (!resolution) {
        return std::nullopt;
    }
    return static_cast<float>(double(*resolution) * outputSide / windowSide);
}

// The resolutions of an output of shape made of window.
void scaleResolution(const PixelWindow& window, RasterShape& shape) {
    shape.xResolution = scaledResolution(shape.xResolution, shape.width, window.width);
    shape.yResolution = scaledResolution(shape.yResolution, shape.height, window.height);
}

}  // namespace

// What kaspot writes: band-interleaved-by-line integer samples, one or three bands, every row within what the
// file can hold.
Conversion planConversion(const host::OpenedImage& opened, OutputFormat format, const StretchRequest& stretch,
                          const FrameRequest& frame) {
    const std::string& image = opened.path();
    const host::ImageTags& tags = opened.tags();
    std::uint64_t fileSize = opened.stream().size();
    if (!tags.width || !tags.height || !tags.samplesPerPixel || !tags.bitsPerSample) {
        throw ExitError(exitOpenRefused, "the reader did not describe the layout of " + image);
    }
    // The module reads every file as band-interleaved integer samples; a header that says otherwise would come
    // out as another picture.
    std::string refusal = host::headerRefusal(opened);
    if (!refusal.empty()) {
        unsupported(refusal + "; kaspot converts band-interleaved integer samples only");
    }
    RasterShape shape;
    shape.width = *tags.width;
    shape.height = *tags.height;
    shape.bands = *tags.samplesPerPixel;
    if (shape.bands != 1 && shape.bands != 3) {
        unsupported(image + " has " + std::to_string(shape.bands) + " bands; kaspot converts one or three");
    }
    SamplePlan samples = planSamples(opened, *tags.bitsPerSample, shape.bands, format, stretch);
    if (shape.width == 0 || shape.height == 0) {
        unsupported(image + " has no pixels (" + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                    ")");
    }
    std::uint64_t sampleBytes = packedRowBytes(shape.width, shape.bands, samples.bits);
    if (sampleBytes > fileSize) {
        unsupported(image + ": a row of " + std::to_string(shape.width) + " columns needs more bytes than the " +
                    std::to_string(fileSize) + " of the whole file");
    }
    std::optional<std::uint32_t> delivered = opened.deliveredRowBytes();
    if (samples.bits != 8 && (!delivered || *delivered < sampleBytes)) {
        unsupported(image + ": a row delivers fewer bytes than NCOLS " + std::to_string(shape.width) +
                    " samples of NBITS " + std::to_string(samples.bits) + " need (see TOTALROWBYTES, RECORDSKIPBYTES)");
    }
    if (format == OutputFormat::pgm && shape.bands != 1) {
        unsupported("PGM holds one band and " + image + " has three; write a .ppm instead");
    }
    const PixelWindow window = windowWithin(image, frame.window, shape.width, shape.height);
    const std::uint32_t imageWidth = shape.width;
    frameSize(image, frame, window, shape);
    // The widest row an encoder holds is three bytes a column (PPM applies a palette); it, and the encoders'
    // sums of a row with their own few bytes and pages, must be countable in this build's sizes, which are 32
    // bits wide in the Windows one. Half the range leaves them room; no such row fits that build's memory anyway.
    for (std::uint32_t columns : {imageWidth, shape.width}) {
        if (std::uint64_t{columns} * 3 > std::numeric_limits<std::size_t>::max() / 2) {
            unsupported(image + ": a row of " + std::to_string(columns) + " columns is too long for this build");
        }
    }
    shape.palette = shape.bands == 1 ? opened.palette() : host::greyRamp();
    shape.grey = shape.bands == 1 && host::isGreyRamp(shape.palette);
    shape.xResolution = tags.xResolution;
    shape.yResolution = tags.yResolution;
    std::uint32_t unit = tags.resolutionUnit.value_or(1);
    shape.resolutionUnit = unit >= 1 && unit <= 3 ? unit : 1;
    applySamplePlan(samples, shape);
    Conversion conversion;
    conversion.shape = shape;
    conversion.samples = samples;
    conversion.framed = frame.window || frame.width;
    conversion.window = window;
    conversion.codes = codeLayout(opened, samples, shape.bands);
    conversion.resampling = shape.bands == 1 && !shape.grey ? Resampling::nearest : Resampling::average;
    scaleResolution(window, conversion.shape);
    return conversion;
}

void convert(host::OpenedImage& image, const Conversion& conversion, OutputFormat format, std::FILE* file,
             const std::string& name, const Compression& compression, RowProgress& progress) {
    const RasterShape& shape = conversion.shape;
    std::unique_ptr<RowEncoder> encoder = makeEncoder(format, file, name, shape, compression);
    RowSource source(image, conversion);
    if (conversion.framed) {
        convertFramed(source, conversion, image.tags().width.value_or(0), *encoder, progress);
        encoder->finish();
        return;
    }
    const RowTransform transform(
        conversion.samples, shape.width,
        stretchTable(conversion.samples, conversion.samples, shape.width, shape.height, [&source](std::uint32_t row) {
            return source.row(row);
        }));
    std::vector<std::uint8_t> changed(transform.asDelivered() ? 0 : rowBytesOf(shape));
    progress.begin(shape.height, rowBytesOf(shape));
    for (std::uint32_t row = 0; row < shape.height; ++row) {
        if (transform.asDelivered()) {
            passRow(source, *encoder, row);
        } else {
            changeRow(source, transform, *encoder, row, changed);
        }
        progress.rowsDone(row + 1);
    }
    encoder->finish();
}

}  // namespace kaspot
