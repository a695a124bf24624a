// kaspot convert: an image read row by row through the module and written by an encoder, one row at a time; to
// a file, to standard output, or many images into a folder.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <vector>

#include "batch/convert_batch.h"
#include "batch/input_guard.h"
#include "batch/output_file.h"
#include "cli/commands.h"
#include "cli/compression_options.h"
#include "cli/exit_codes.h"
#include "cli/host_edge.h"
#include "encode/encoders.h"
#include "report/progress_bar.h"
#include "system/os.h"

namespace kaspot {

namespace {

struct ConvertOptions {
    std::string image;
    std::string output;
    std::string modulePath;
    bool progress = true;
    Compression compression = askedCompression();
    bool help = false;
    // The batch form and standard output: --to names the format, OUTPUT is a folder or "-".
    std::optional<OutputFormat> to;
    std::string toExtension;
    std::vector<std::string> images;
    bool overwrite = false;
    unsigned jobs = 0;
};

constexpr char standardOutputName[] = "-";

unsigned jobCount(const std::string& text) {
    bool digits = !text.empty() && text.size() <= 2 &&
                  std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    unsigned count = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
    if (count < 1 || count > mostJobs) {
        usageError("convert", "--jobs takes a number from 1 to " + std::to_string(mostJobs) + ", not " + text);
    }
    return count;
}

// --to FORMAT, --overwrite and --jobs N, the options of the batch form.
bool takeBatchOption(const Arguments& arguments, std::size_t& at, ConvertOptions& options) {
    std::string value;
    if (takeOption(arguments, at, "--to", &value, "convert")) {
        // A bare extension: formatForPath would also take "a.png" or "x/.png".
        bool bare = value.find_first_of("./\\") == std::string::npos;
        options.to = bare ? formatForPath("." + value) : std::nullopt;
        if (!options.to) {
            usageError("convert", "--to takes png, tif, tiff, ppm or pgm, not " + value);
        }
        options.toExtension = value;
        return true;
    }
    if (takeOption(arguments, at, "--overwrite", nullptr, "convert")) {
        options.overwrite = true;
        return true;
    }
    if (takeOption(arguments, at, "--jobs", &value, "convert")) {
        options.jobs = jobCount(value);
        return true;
    }
    return false;
}

// Without --to: IMAGE OUTPUT, the format from OUTPUT's extension. With it: IMAGE... FOLDER, or IMAGE -.
void checkOperands(const std::vector<std::string>& operands, const ConvertOptions& options) {
    if (operands.size() < 2) {
        usageError("convert", "an image and an output are needed");
    }
    bool toStandardOutput = operands.back() == standardOutputName;
    if (!options.to) {
        if (toStandardOutput) {
            usageError("convert", "writing to standard output (-) needs --to png, ppm or pgm");
        }
        if (operands.size() > 2) {
            usageError("convert", "several images need --to FORMAT and an output folder");
        }
        return;
    }
    if (toStandardOutput && operands.size() > 2) {
        usageError("convert", "one image only goes to standard output (-)");
    }
    if (toStandardOutput && *options.to == OutputFormat::tiff) {
        usageError("convert",
                   "TIFF cannot go to standard output: libtiff goes back in its output to finish the file; "
                   "write it to a file or a folder");
    }
}

ConvertOptions parseConvertOptions(const Arguments& arguments) {
    ConvertOptions options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (takeOption(arguments, at, "--help", nullptr, "convert")) {
                options.help = true;
            } else if (takeOption(arguments, at, "--no-progress", nullptr, "convert")) {
                options.progress = false;
            } else if (!takeCompressionOption(arguments, at, options.compression, "convert") &&
                       !takeBatchOption(arguments, at, options) &&
                       !takeOption(arguments, at, "--module", &options.modulePath, "convert")) {
                usageError("convert", "unknown option " + argument);
            }
        } else {
            operands.push_back(argument);
        }
    }
    if (options.help) {
        return options;
    }
    checkOperands(operands, options);
    options.image = operands.front();
    options.output = operands.back();
    options.images.assign(operands.begin(), operands.end() - 1);
    return options;
}

[[noreturn]] void unsupported(const std::string& message) { throw HostError(exitUnsupported, message); }

// What kaspot writes: 8-bit samples, one or three bands, every row within what the file can hold.
RasterShape shapeFor(const host::OpenedImage& opened, OutputFormat format) {
    const std::string& image = opened.path();
    const ImageTags& tags = opened.tags();
    std::uint64_t fileSize = opened.stream().size();
    if (!tags.width || !tags.height || !tags.samplesPerPixel || !tags.bitsPerSample) {
        throw HostError(exitOpenRefused, "the reader did not describe the layout of " + image);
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
// once, at row 0, to the count the module asked for, within what the file holds.
class RowSource {
public:
    RowSource(host::OpenedImage& image, const RasterShape& shape)
        : image_(image), buffer_(std::size_t{shape.width} * shape.bands), height_(shape.height) {
        guard();
    }

    const std::uint8_t* row(std::uint32_t number) {
        bool delivered = image_.readRow(number, buffer_.data());
        if (!delivered && number == 0 && mayGrow()) {
            buffer_.resize(image_.stream().refusedCount());
            guard();
            delivered = image_.readRow(0, buffer_.data());
        }
        if (!delivered) {
            throw HostError(exitRowNotDelivered, "the reader did not deliver row " + std::to_string(number) + " of " +
                                                     std::to_string(height_));
        }
        return buffer_.data();
    }

private:
    void guard() { image_.stream().guardBuffer(buffer_.data(), buffer_.size()); }

    bool mayGrow() const {
        std::uint32_t wanted = image_.stream().refusedCount();
        return wanted > buffer_.size() && wanted <= image_.stream().size();
    }

    host::OpenedImage& image_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t height_;
};

// One image's progress bar, made once the rows are known.
class ImageProgress : public RowProgress {
public:
    explicit ImageProgress(bool enabled) : enabled_(enabled) {}
    void begin(std::uint32_t rows, std::uint64_t rowBytes) override { bar_.emplace(rows, rowBytes, enabled_); }
    void rowsDone(std::uint32_t done) override { bar_->update(done); }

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
        encoder->writeRow(source.row(row));
        progress.rowsDone(row + 1);
    }
    encoder->finish();
}

// The output file appears only once complete.
void convertToFile(const host::LoadedModule& module, const std::string& imagePath, const std::string& outputPath,
                   OutputFormat format, const Compression& compression, RowProgress& progress) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, imagePath);
    RasterShape shape = shapeFor(*image, format);
    OutputFile output(outputPath);
    convert(*image, shape, format, output.file(), output.target(), compression, progress);
    output.commit();
}

void convertToStandardOutput(const host::LoadedModule& module, const ConvertOptions& options) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, options.image);
    RasterShape shape = shapeFor(*image, *options.to);
    std::FILE* out = os::binaryStandardOutput();
    ImageProgress progress(options.progress);
    convert(*image, shape, *options.to, out, "standard output", compressionFor(options.compression, 1), progress);
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        throw HostError(exitOutputFailed, "cannot write to standard output: " + os::lastCError());
    }
}

int convertIntoFolder(const host::LoadedModule& module, const ConvertOptions& options) {
    BatchOptions batch;
    batch.folder = options.output;
    batch.extension = options.toExtension;
    batch.overwrite = options.overwrite;
    batch.jobs = options.jobs;
    batch.progress = options.progress;
    OutputFormat format = *options.to;
    return convertBatch(
        options.images, batch,
        [&](const std::string& image, const std::string& output, unsigned imagesAtOnce, RowProgress& rows) {
            Compression compression = compressionFor(options.compression, imagesAtOnce);
            convertToFile(module, image, output, format, compression, rows);
        });
}

}  // namespace

int runConvert(const Arguments& arguments) {
    ConvertOptions options = parseConvertOptions(arguments);
    if (options.help) {
        std::cout << convertUsage;
        return exitSuccess;
    }
    if (options.to) {
        std::unique_ptr<host::LoadedModule> module = loadModule(options.modulePath);
        if (options.output != standardOutputName) {
            return convertIntoFolder(*module, options);
        }
        convertToStandardOutput(*module, options);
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
