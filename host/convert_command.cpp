// kaspot convert: an image read row by row through the module and written by an encoder, one row at a time.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "commands.h"
#include "compression_options.h"
#include "encoders.h"
#include "exit_codes.h"
#include "geospot_image.h"
#include "host_platform.h"
#include "input_guard.h"
#include "module_loader.h"
#include "output_file.h"
#include "progress_bar.h"

namespace kaspot {

namespace {

// Turns one image into one output file. The command line gives two paths and the settings, the
// output's extension picks the encoder, and the image's tags are checked and gathered into a
// RasterShape before the OutputFile is constructed. Rows then go one at a time, from row 0 up,
// from the module into RowSource's guarded buffer and on to the encoder. A row that is not
// delivered throws, so the output is committed only after every row was written and the encoder
// has finished.
struct ConvertOptions {
    std::string image;
    std::string output;
    ConvertSettings settings;
    bool help = false;
};

ConvertOptions parseConvertOptions(const Arguments& arguments) {
    ConvertOptions options;
    options.settings.compression = defaultCompression();
    std::vector<std::string> operands;
    bool optionsEnded = false;
    // The option functions take at by reference and move it past a value given as a separate
    // argument, so "--level 9" uses up two arguments in one turn.
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // A lone "-" is an operand, as an option needs more than one character. After "--"
        // everything is an operand, so an image named "-a.bil" can be given as "-- -a.bil
        // out.png".
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (takeOption(arguments, at, "--help", nullptr, "convert")) {
                options.help = true;
            } else if (takeOption(arguments, at, "--no-progress", nullptr, "convert")) {
                options.settings.progress = false;
            } else if (!takeCompressionOption(arguments, at, options.settings.compression, "convert") &&
                       !takeOption(arguments, at, "--module", &options.settings.modulePath, "convert")) {
                usageError("convert", "unknown option " + argument);
            }
        } else {
            operands.push_back(argument);
        }
    }
    // Tested before the operands are counted, so that --help needs no image or output beside it.
    if (options.help) {
        return options;
    }
    if (operands.size() != 2) {
        usageError("convert", "an image and an output are needed");
    }
    options.image = operands[0];
    options.output = operands[1];
    return options;
}

// Entry i holds i in its first three fields, so a sample of 100 maps to 100, 100, 100. It stands
// in where the image brings no colour map or has three bands.
Palette greyRamp() {
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        auto level = static_cast<std::uint8_t>(i);
        palette[i] = KaColorEntry{level, level, level, 255};
    }
    return palette;
}

[[noreturn]] void unsupported(const std::string& message) { throw HostError(exitUnsupported, message); }

// What kaspot writes: 8-bit samples, one or three bands, every row within what the file can hold.
RasterShape shapeFor(const std::string& image, const ImageTags& tags, OutputFormat format, std::uint64_t fileSize) {
    // These four have no usable default, so one missing tag refuses the image; the colour map and
    // the resolution tags may be absent.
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
    // Bounds the row before RowSource allocates it from tag values. The product is taken in 64
    // bits: 2,000,000,000 columns of three bands make 6,000,000,000, which 32 bits would wrap to a
    // smaller number that might pass.
    if (std::uint64_t{shape.width} * shape.bands > fileSize) {
        unsupported(image + ": a row of " + std::to_string(shape.width) + " columns needs more bytes than the " +
                    std::to_string(fileSize) + " of the whole file");
    }
    if (format == OutputFormat::pgm && shape.bands != 1) {
        unsupported("PGM holds one band and " + image + " has three; write a .ppm instead");
    }
    shape.palette = tags.colorMap && shape.bands == 1 ? *tags.colorMap : greyRamp();
    shape.xResolution = tags.xResolution;
    shape.yResolution = tags.yResolution;
    // A missing unit and one outside 1 to 3 both become 1, which in TIFF means no absolute unit;
    // the two resolutions are passed on unchanged.
    std::uint32_t unit = tags.resolutionUnit.value_or(1);
    shape.resolutionUnit = unit >= 1 && unit <= 3 ? unit : 1;
    return shape;
}

std::unique_ptr<RowEncoder> makeEncoder(OutputFormat format, OutputFile& output, const RasterShape& shape,
                                        const Compression& compression) {
    switch (format) {
        case OutputFormat::png:
            return makePngEncoder(output.file(), output.target(), shape, compression);
        case OutputFormat::tiff:
            return makeTiffEncoder(output.file(), output.target(), shape, compression);
        case OutputFormat::ppm:
            return makePpmEncoder(output.file(), output.target(), shape);
        // Leaves the switch for the return below it, so that the function ends in a return
        // whatever the value of format.
        case OutputFormat::pgm:
            break;
    }
    return makePgmEncoder(output.file(), output.target(), shape);
}

// The row buffer, guarded so that the module cannot write past it. A one-band row is delivered as
// TOTALROWBYTES less the record skip, which the tags do not tell: the buffer starts at NCOLS bytes and grows
// once, at row 0, to the count the module asked for, within what the file holds.
class RowSource {
public:
    RowSource(GeoSpotImage& image, const RasterShape& shape)
        : image_(image), buffer_(std::size_t{shape.width} * shape.bands), height_(shape.height) {
        guard();
    }

    const std::uint8_t* row(std::uint32_t number) {
        bool delivered = image_.readRow(number, buffer_.data());
        // Only a refused row 0 is tried again. With 1000 columns and a module that asks for 1024
        // bytes, the buffer grows to 1024 and row 0 is read once more; a second refusal, or one at
        // a later row, throws.
        if (!delivered && number == 0 && mayGrow()) {
            buffer_.resize(image_.stream().refusedCount());
            // The resize may have moved the buffer, and the guard would otherwise keep the old
            // address and length.
            guard();
            delivered = image_.readRow(0, buffer_.data());
        }
        if (!delivered) {
            throw HostError(exitRowNotDelivered, "the reader did not deliver row " + std::to_string(number) + " of " +
                                                     std::to_string(height_));
        }
        // Each call overwrites this same buffer, so the caller must be done with one row before it
        // asks for the next.
        return buffer_.data();
    }

private:
    void guard() { image_.stream().guardBuffer(buffer_.data(), buffer_.size()); }

    bool mayGrow() const {
        std::uint32_t wanted = image_.stream().refusedCount();
        // A count that already fits means the row failed for some other reason, which a larger
        // buffer would not cure. The file's size caps the growth, as the count comes from the
        // module.
        return wanted > buffer_.size() && wanted <= image_.stream().size();
    }

    GeoSpotImage& image_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t height_;
};

void convert(GeoSpotImage& image, const RasterShape& shape, OutputFormat format, OutputFile& output,
             const ConvertSettings& settings) {
    std::unique_ptr<RowEncoder> encoder = makeEncoder(format, output, shape, settings.compression);
    RowSource source(image, shape);
    ProgressBar progress(shape.height, std::uint64_t{shape.width} * shape.bands, settings.progress);
    for (std::uint32_t row = 0; row < shape.height; ++row) {
        encoder->writeRow(source.row(row));
        progress.update(row + 1);
    }
    // Comes after the last row and before convertImage commits the output; an exception from any
    // row skips both.
    encoder->finish();
}

}  // namespace

std::optional<OutputFormat> formatForPath(const std::string& path) {
    std::size_t separator = platform::lastSeparator(path);
    std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "scans.v2/image" has no extension,
    // though rfind finds the dot.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
        return std::nullopt;
    }
    std::string extension = path.substr(dot + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII letters.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "png") {
        return OutputFormat::png;
    }
    if (extension == "tif" || extension == "tiff") {
        return OutputFormat::tiff;
    }
    if (extension == "ppm") {
        return OutputFormat::ppm;
    }
    if (extension == "pgm") {
        return OutputFormat::pgm;
    }
    return std::nullopt;
}

void convertImage(const std::string& imagePath, const std::string& outputPath, const ConvertSettings& settings) {
    refuseOutputOverInput(imagePath, outputPath);
    std::optional<OutputFormat> format = formatForPath(outputPath);
    if (!format) {
        usageError("convert", "cannot tell the format of " + outputPath + ": use .png, .tif, .tiff, .ppm or .pgm");
    }
    // Declared before image, so it is destroyed after it: image owns an analyzer, and later a
    // reader, that came from this module.
    LoadedModule module(findModule(settings.modulePath));
    GeoSpotImage image(module, imagePath);
    if (!image.recognise()) {
        throw HostError(exitNotRecognised, image.notRecognisedReason());
    }
    // Must come before tags, which uses the reader without testing that there is one.
    image.openReader();
    RasterShape shape = shapeFor(imagePath, image.tags(), *format, image.stream().size());
    // Constructed only once the shape is accepted, so an image refused for its bands, bits or size
    // never gets as far as the output.
    OutputFile output(outputPath);
    convert(image, shape, *format, output, settings);
    output.commit();
}

int runConvert(const Arguments& arguments) {
    ConvertOptions options = parseConvertOptions(arguments);
    if (options.help) {
        std::cout << convertUsage;
        return exitSuccess;
    }
    convertImage(options.image, options.output, options.settings);
    return exitSuccess;
}

}  // namespace kaspot
