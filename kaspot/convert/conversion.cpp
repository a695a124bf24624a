// The conversion pipeline: what kaspot makes of an opened image, and its rows read through the module into an
// encoder.
#include "convert/conversion.h"

#include <cstddef>
#include <cstdint>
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
// the encoder lends instead, guarded in the same way.
class RowSource {
public:
    RowSource(host::OpenedImage& image, const Conversion& conversion)
        : image_(image),
          outputRowBytes_(rowBytesOf(conversion.shape)),
          buffer_(rowBufferBytes(
              image, packedRowBytes(conversion.shape.width, conversion.shape.bands, conversion.samples.bits))),
          height_(conversion.shape.height) {}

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
        image_.stream().guardBuffer(place, capacity);
        return image_.readRow(number, place);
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
};

// A stretch's table of greys by sample code, from the given range or, reading every row, the image's own.
std::vector<std::uint8_t> stretchTable(const Conversion& conversion, RowSource& source) {
    const SamplePlan& samples = conversion.samples;
    if (!samples.stretch) {
        return {};
    }
    if (samples.low && samples.high) {
        return stretchGreys(samples, stretchRange(samples, nullptr));
    }
    SeenCodes seen(samples.bits);
    for (std::uint32_t row = 0; row < conversion.shape.height; ++row) {
        seen.markRow(source.row(row), conversion.shape.width, samples);
    }
    return stretchGreys(samples, stretchRange(samples, &seen));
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

}  // namespace

// What kaspot writes: band-interleaved-by-line integer samples, one or three bands, every row within what the
// file can hold.
Conversion planConversion(const host::OpenedImage& opened, OutputFormat format, const StretchRequest& stretch) {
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
    // The widest row an encoder holds is three bytes a column (PPM applies a palette); it, and the encoders'
    // sums of a row with their own few bytes and pages, must be countable in this build's sizes, which are 32
    // bits wide in the Windows one. Half the range leaves them room; no such row fits that build's memory anyway.
    if (std::uint64_t{shape.width} * 3 > std::numeric_limits<std::size_t>::max() / 2) {
        unsupported(image + ": a row of " + std::to_string(shape.width) + " columns is too long for this build");
    }
    shape.palette = shape.bands == 1 ? opened.palette() : host::greyRamp();
    shape.grey = shape.bands == 1 && host::isGreyRamp(shape.palette);
    shape.xResolution = tags.xResolution;
    shape.yResolution = tags.yResolution;
    std::uint32_t unit = tags.resolutionUnit.value_or(1);
    shape.resolutionUnit = unit >= 1 && unit <= 3 ? unit : 1;
    applySamplePlan(samples, shape);
    return Conversion{shape, samples};
}

void convert(host::OpenedImage& image, const Conversion& conversion, OutputFormat format, std::FILE* file,
             const std::string& name, const Compression& compression, RowProgress& progress) {
    const RasterShape& shape = conversion.shape;
    std::unique_ptr<RowEncoder> encoder = makeEncoder(format, file, name, shape, compression);
    RowSource source(image, conversion);
    const RowTransform transform(conversion.samples, shape.width, stretchTable(conversion, source));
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
