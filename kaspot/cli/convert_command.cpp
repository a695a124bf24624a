// kaspot convert: an image read row by row through the module and written by an encoder, one row at a time; to
// a file, to standard output, or many images into a folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/convert_batch.h"
#include "batch/input_guard.h"
#include "batch/output_file.h"
#include "cli/commands.h"
#include "cli/compression_options.h"
#include "cli/convert_options.h"
#include "cli/exit_codes.h"
#include "cli/host_edge.h"
#include "encode/encoders.h"
#include "host/header_check.h"
#include "report/progress_bar.h"
#include "system/os.h"

namespace kaspot {

namespace {

[[noreturn]] void unsupported(const std::string& message) { throw HostError(exitUnsupported, message); }

// What kaspot writes: band-interleaved-by-line 8-bit integer samples, one or three bands, every row within what
// the file can hold.
RasterShape shapeFor(const host::OpenedImage& opened, OutputFormat format) {
    const std::string& image = opened.path();
    const ImageTags& tags = opened.tags();
    std::uint64_t fileSize = opened.stream().size();
    if (!tags.width || !tags.height || !tags.samplesPerPixel || !tags.bitsPerSample) {
        throw HostError(exitOpenRefused, "the reader did not describe the layout of " + image);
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
    if (*tags.bitsPerSample != 8) {
        unsupported(image + " has " + std::to_string(*tags.bitsPerSample) +
                    " bits per sample; kaspot converts 8-bit samples only");
    }
    if (shape.width == 0 || shape.height == 0) {
        unsupported(image + " has no pixels (" + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                    ")");
    }
    if (std::uint64_t{shape.width} * shape.bands > fileSize) {
        unsupported(image + ": a row of " + std::to_string(shape.width) + " columns needs more bytes than the " +
                    std::to_string(fileSize) + " of the whole file");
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
    return shape;
}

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

// The row buffer, guarded so that the module cannot write past it. A one-band row is delivered as
// TOTALROWBYTES less the record skip, which the tags do not tell: the buffer starts at NCOLS bytes and grows
// once, at row 0, to the count the module asked for, within what the file holds. Once row 0 has shown that
// rows come exactly as the output holds them (no padding; three bands always), later rows may be delivered
// straight into a place the encoder lends, guarded in the same way.
class RowSource {
public:
    RowSource(host::OpenedImage& image, const RasterShape& shape)
        : image_(image),
          outputRowBytes_(std::size_t{shape.width} * shape.bands),
          buffer_(outputRowBytes_),
          height_(shape.height) {}

    const std::uint8_t* row(std::uint32_t number) {
        bool delivered = readInto(number, buffer_.data(), buffer_.size());
        if (!delivered && number == 0 && mayGrow()) {
            buffer_.resize(image_.stream().refusedCount());
            delivered = readInto(0, buffer_.data(), buffer_.size());
        }
        require(delivered, number);
        sized_ = sized_ || number == 0;
        return buffer_.data();
    }

    // True once row 0 has shown that rows fill exactly the bytes of an output row.
    bool deliversOutputRows() const { return sized_ && buffer_.size() == outputRowBytes_; }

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
            throw HostError(exitRowNotDelivered, "the reader did not deliver row " + std::to_string(number) + " of " +
                                                     std::to_string(height_));
        }
    }

    bool mayGrow() const {
        std::uint32_t wanted = image_.stream().refusedCount();
        return wanted > buffer_.size() && wanted <= image_.stream().size();
    }

    host::OpenedImage& image_;
    std::size_t outputRowBytes_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t height_;
    bool sized_ = false;  // row 0 read, and the buffer grown to its count if it had to
};

// One image's progress bar, made once the rows are known.
class ImageProgress : public RowProgress {
public:
    explicit ImageProgress(bool enabled) : enabled_(enabled) {}
    void begin(std::uint32_t rows, std::uint64_t rowBytes) override { bar_.emplace(rows, rowBytes, enabled_); }
    void rowsDone(std::uint32_t done) override {
        if (bar_) {
            bar_->update(done);
        }
    }

private:
    bool enabled_;
    std::optional<ProgressBar> bar_;
};

void convert(host::OpenedImage& image, const RasterShape& shape, OutputFormat format, std::FILE* file,
             const std::string& name, const Compression& compression, RowProgress& progress) {
    std::unique_ptr<RowEncoder> encoder = makeEncoder(format, file, name, shape, compression);
    RowSource source(image, shape);
    progress.begin(shape.height, std::uint64_t{shape.width} * shape.bands);
    for (std::uint32_t row = 0; row < shape.height; ++row) {
        std::uint8_t* place = source.deliversOutputRows() ? encoder->nextRowPlace() : nullptr;
        if (place != nullptr) {
            source.rowInto(row, place);
            encoder->rowPlaced();
        } else {
            encoder->writeRow(source.row(row));
        }
        progress.rowsDone(row + 1);
    }
    encoder->finish();
}

// The output file appears only once complete.
void convertToFile(const host::LoadedModule& module, const std::string& imagePath, const std::string& outputPath,
                   OutputFormat format, const Compression& compression, RowProgress& progress,
                   os::Placing placing = os::Placing::replace) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, imagePath);
    RasterShape shape = shapeFor(*image, format);
    OutputFile output(outputPath, placing);
    convert(*image, shape, format, output.file(), output.target(), compression, progress);
    output.commit();
}

void convertToStandardOutput(const host::LoadedModule& module, const ConvertOptions& options, OutputFormat format) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, options.image);
    RasterShape shape = shapeFor(*image, format);
    std::FILE* out = os::binaryStandardOutput();
    ImageProgress progress(options.progress);
    convert(*image, shape, format, out, "standard output", compressionFor(options.compression, 1), progress);
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        throw HostError(exitOutputFailed, "cannot write to standard output: " + os::lastCError());
    }
}

int convertIntoFolder(const host::LoadedModule& module, const ConvertOptions& options, OutputFormat format) {
    BatchOptions batch;
    batch.folder = options.output;
    batch.extension = options.toExtension;
    batch.overwrite = options.overwrite;
    batch.jobs = options.jobs;
    batch.progress = options.progress;
    return convertBatch(
        options.images, batch,
        [&](const std::string& image, const std::string& output, unsigned imagesAtOnce, RowProgress& rows) {
            Compression compression = compressionFor(options.compression, imagesAtOnce);
            // A file that appears under the name while the batch runs is not replaced either.
            convertToFile(module, image, output, format, compression, rows,
                          options.overwrite ? os::Placing::replace : os::Placing::refuseExisting);
        });
}

}  // namespace

int runConvert(const Arguments& arguments) {
    ConvertOptions options = parseConvertOptions(arguments);
    if (options.help) {
        std::cout << convertUsage();
        return exitSuccess;
    }
    if (options.to) {
        std::unique_ptr<host::LoadedModule> module = loadModule(options.modulePath);
        if (options.output != standardOutputName) {
            return convertIntoFolder(*module, options, *options.to);
        }
        convertToStandardOutput(*module, options, *options.to);
        return exitSuccess;
    }
    refuseOutputOverInput(options.image, options.output);
    std::optional<OutputFormat> format = formatForPath(options.output);
    if (!format) {
        usageError("convert", "cannot tell the format of " + options.output + ": use .png, .tif, .tiff, .ppm or .pgm");
    }
    std::unique_ptr<host::LoadedModule> module = loadModule(options.modulePath);
    ImageProgress progress(options.progress);
    convertToFile(*module, options.image, options.output, *format, compressionFor(options.compression, 1), progress);
    return exitSuccess;
}

}  // namespace kaspot
