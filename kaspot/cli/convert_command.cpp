// kaspot convert: the conversion of one image to a file or to standard output, or of many into a folder.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/convert_batch.h"
#include "batch/input_guard.h"
#include "batch/output_file.h"
#include "batch/side_outputs.h"
#include "cli/commands.h"
#include "cli/compression_options.h"
#include "cli/convert_options.h"
#include "cli/host_edge.h"
#include "convert/conversion.h"
#include "convert/georeference.h"
#include "encode/encoders.h"
#include "encode/output_format.h"
#include "report/progress_bar.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

namespace {

// One image's progress, made once its rows are known. An image not said finished failed.
class ImageProgress : public RowProgress {
public:
    ImageProgress(ProgressForm form, std::string image) : form_(form), image_(std::move(image)) {}
    ~ImageProgress() override {
        if (progress_) {
            progress_->imageDone(0, 0, !finished_);
        }
    }
    ImageProgress(const ImageProgress&) = delete;
    ImageProgress& operator=(const ImageProgress&) = delete;

    void begin(std::uint32_t rows, std::uint64_t rowBytes) override {
        rowBytes_ = rowBytes;
        progress_.emplace(form_, false, 1, rows * rowBytes);
        progress_->imageBegun(image_);
    }
    void rowsDone(std::uint32_t done) override {
        std::uint64_t bytes = done * rowBytes_;
        if (progress_ && bytes > counted_) {
            progress_->addBytes(bytes - counted_);
            counted_ = bytes;
        }
    }
    // Before the rows are known there is no progress yet, nor a line to keep apart from.
    void message(const std::string& line) override {
        if (progress_) {
            progress_->message(line);
        } else {
            writeMessage(line);
        }
    }
    void finished() { finished_ = true; }

private:
    ProgressForm form_;
    std::string image_;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t counted_ = 0;
    bool finished_ = false;
    std::optional<Progress> progress_;
};

// The tags of geo for the samples conversion writes: a stretch writes no-data as 0, among the greys, so its
// output has no no-data value.
GeoTags tagsFor(const ImageGeoreference& geo, const Conversion& conversion) {
    GeoTags tags = geo.tags;
    if (conversion.samples.stretch) {
        tags.noData.reset();
    }
    return tags;
}

// The output file appears only once complete, its side files after it. Side files stand beside an output whose
// name the user chose, so a file of theirs under such a name is replaced only with --overwrite.
void convertToFile(const host::LoadedModule& module, const std::string& imagePath, const std::string& outputPath,
                   OutputFormat format, const StretchRequest& stretch, const FrameRequest& frame,
                   const Compression& compression, RowProgress& progress, bool georeference,
                   os::Placing placing = os::Placing::replace, bool overwrite = false) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, imagePath);
    Conversion conversion = planConversion(*image, format, stretch, frame);
    ImageGeoreference geo = georeference ? readGeoreference(*image) : ImageGeoreference{};
    frameGeoreference(geo, conversion.window, conversion.shape.width, conversion.shape.height);
    conversion.shape.geo = tagsFor(geo, conversion);
    std::string warning;
    const std::vector<SideOutput> sides = sideOutputsFor(outputPath, format, geo, warning);
    OutputFile output(outputPath, placing);
    SideOutputs sideFiles(sides, imagePath, overwrite ? os::Placing::replace : os::Placing::refuseExisting, progress);
    convert(*image, conversion, format, output.file(), output.target(), compression, progress);
    output.commit();
    sideFiles.commit();
    if (!warning.empty()) {
        progress.message(warning);
    }
    if (!geo.placeLeftOut.empty()) {
        progress.message("kaspot: warning: " + geo.placeLeftOut + "; " + outputPath + " is written without a place");
    }
}

void convertToStandardOutput(const host::LoadedModule& module, const ConvertOptions& options, OutputFormat format) {
    std::unique_ptr<host::OpenedImage> image = openImage(module, options.image);
    Conversion conversion = planConversion(*image, format, options.stretch, options.frame);
    if (options.georeference) {
        // No side files beside standard output: the no-data value alone goes into the image.
        conversion.shape.geo.noData = tagsFor(readGeoreference(*image), conversion).noData;
    }
    std::FILE* out = os::binaryStandardOutput();
    ImageProgress progress(options.progress, options.image);
    // The encoders say "cannot write " and the name: one wording whichever write finds the pipe closed.
    const std::string name = "to standard output";
    convert(*image, conversion, format, out, name, compressionFor(options.compression, 1), progress);
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        throw standardOutputFailure(os::lastCError());
    }
    progress.finished();
}

// An image's bytes on a terminal are no picture and may drive it: written there only when asked.
void refuseTerminalOutput(const ConvertOptions& options) {
    if (!options.force && os::standardOutputIsTerminal()) {
        usageError("convert", "standard output is a terminal: redirect it to a file or a pipe, or use --force");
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
            convertToFile(module, image, output, format, options.stretch, options.frame, compression, rows,
                          options.georeference, options.overwrite ? os::Placing::replace : os::Placing::refuseExisting,
                          options.overwrite);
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
        bool toStandardOutput = options.output == standardOutputName;
        if (toStandardOutput) {
            refuseTerminalOutput(options);
        }
        std::unique_ptr<host::LoadedModule> module = loadModule(options.modulePath);
        if (!toStandardOutput) {
            return convertIntoFolder(*module, options, *options.to);
        }
        convertToStandardOutput(*module, options, *options.to);
        return exitSuccess;
    }
    refuseOutputOverInput(options.image, options.output);
    std::optional<OutputFormat> format = formatForPath(options.output);
    if (!format && os::isDirectory(options.output)) {
        usageError("convert", options.output + " is a folder: give --to FORMAT to convert into it");
    }
    if (!format) {
        usageError("convert", "cannot tell the format of " + options.output + ": use " + formatList("."));
    }
    std::unique_ptr<host::LoadedModule> module = loadModule(options.modulePath);
    ImageProgress progress(options.progress, options.image);
    convertToFile(*module, options.image, options.output, *format, options.stretch, options.frame,
                  compressionFor(options.compression, 1), progress, options.georeference, os::Placing::replace,
                  options.overwrite);
    progress.finished();
    return exitSuccess;
}

}  // namespace kaspot
