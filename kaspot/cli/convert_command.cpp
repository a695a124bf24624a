// kaspot convert: the conversion of one image to a file or to standard output, or of many into a folder.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "batch/convert_batch.h"
#include "batch/input_guard.h"
#include "batch/output_file.h"
#include "cli/commands.h"
#include "cli/compression_options.h"
#include "cli/convert_options.h"
#include "cli/host_edge.h"
#include "convert/conversion.h"
#include "encode/encoders.h"
#include "report/progress_bar.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

namespace {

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

// The output file appears only once complete.
void convertToFile(const host::LoadedModule& module, const std::string& imagePath, const std::string& outputPath,
                   OutputFormat format, const StretchRequest& stretch, const Compression& compression,
                   RowProgress& progress, os::Placing placing = os::Placing::replace) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, imagePath);
    Conversion conversion = planConversion(*image, format, stretch);
    OutputFile output(outputPath, placing);
    convert(*image, conversion, format, output.file(), output.target(), compression, progress);
    output.commit();
}

void convertToStandardOutput(const host::LoadedModule& module, const ConvertOptions& options, OutputFormat format) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, options.image);
    Conversion conversion = planConversion(*image, format, options.stretch);
    std::FILE* out = os::binaryStandardOutput();
    ImageProgress progress(options.progress);
    convert(*image, conversion, format, out, "standard output", compressionFor(options.compression, 1), progress);
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        throw ExitError(exitOutputFailed, "cannot write to standard output: " + os::lastCError());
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
            convertToFile(module, image, output, format, options.stretch, compression, rows,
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
    convertToFile(*module, options.image, options.output, *format, options.stretch,
                  compressionFor(options.compression, 1), progress);
    return exitSuccess;
}

}  // namespace kaspot
