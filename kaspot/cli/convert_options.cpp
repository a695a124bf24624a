// kaspot convert's command line: its options declared once, for the parser and for the help.
#include "cli/convert_options.h"

#include "batch/convert_batch.h"
#include "cli/compression_options.h"
#include "cli/option_parser.h"
#include "kaspotrd_rules/reader_lines.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

void takeFormat(ConvertOptions& options, const std::string& extension) {
    // A bare extension: formatForPath would also take "a.png" or "x/.png".
    bool bare = extension.find_first_of("./\\") == std::string::npos;
    options.to = bare ? formatForPath("." + extension) : std::nullopt;
    if (!options.to) {
        usageError("convert", "--to takes png, tif, tiff, ppm or pgm, not " + extension);
    }
    options.toExtension = extension;
}

// --stretch alone, or --stretch=MIN,MAX: two decimal numbers, MIN below MAX.
void takeStretch(ConvertOptions& options, const std::string& range) {
    options.stretch.asked = true;
    if (range.empty()) {
        return;
    }
    std::size_t comma = range.find(',');
    std::optional<double> low = kaspotrd::rules::plainDecimal(range.substr(0, comma));
    std::optional<double> high =
        comma == std::string::npos ? std::nullopt : kaspotrd::rules::plainDecimal(range.substr(comma + 1));
    if (!low || !high || !(*low < *high)) {
        usageError("convert", "--stretch takes MIN,MAX, two numbers with MIN below MAX, not " + range);
    }
    options.stretch.low = low;
    options.stretch.high = high;
}

const OptionTable<ConvertOptions> convertOptions = {
    {{"--to", "FORMAT", "png, tif, tiff, ppm or pgm: the format of every output, and the extension"}, takeFormat},
    {{"--overwrite", nullptr, "replace outputs that exist (the form IMAGE OUTPUT always replaces)"},
     [](ConvertOptions& options, const std::string&) {
         options.overwrite = true;
     }},
    {{"--jobs",
      "N",
      "convert N images at once ({low} to {high}; the number of processors by default)",
      {1, mostJobs, std::nullopt, Refusal::unquoted}},
     [](ConvertOptions& options, unsigned count) {
         options.jobs = count;
     }},
    {{"--stretch",
      "MIN,MAX",
      "write one band as 8-bit greys, MIN to black and MAX to white, clamped; without\n"
      "MIN,MAX the image's own lowest and highest samples, no-data left out (the rows\n"
      "are read twice). No-data comes out black. Not for images with a colour table",
      {},
      true},
     takeStretch},
    {{"--module", "PATH", "load the module from PATH"},
     [](ConvertOptions& options, const std::string& path) {
         options.modulePath = path;
     }},
    {{"--no-progress", nullptr, "never show the progress bar (shown for large images when stderr is a terminal)"},
     [](ConvertOptions& options, const std::string&) {
         options.progress = false;
     }},
    {{"--no-georeference", nullptr,
      "write no GeoTIFF tags, no-data value, world file or .prj (kept by default:\n"
      "GeoTIFF and GDAL_NODATA in TIFF, PNG transparency, a world file and .prj beside)"},
     [](ConvertOptions& options, const std::string&) {
         options.georeference = false;
     }},
    {{"--uncompressed", nullptr, "write TIFF strips without compression (Deflate otherwise)"},
     [](ConvertOptions& options, const std::string&) {
         options.compression.tiffDeflate = false;
     }},
    {{"--level",
      "N",
      "compression level of PNG and Deflate TIFF, {low} (fastest) to {high} (smallest);\n"
      "{default} by default",
      {fastestLevel, smallestLevel, defaultLevel}},
     [](ConvertOptions& options, unsigned level) {
         options.compression.level = static_cast<int>(level);
     }},
    {{"--fast", nullptr, "the same as --level " + std::to_string(fastestLevel)},
     [](ConvertOptions& options, const std::string&) {
         options.compression.level = fastestLevel;
     }},
    {{"--best", nullptr, "the same as --level " + std::to_string(smallestLevel)},
     [](ConvertOptions& options, const std::string&) {
         options.compression.level = smallestLevel;
     }},
    {{"--threads",
      "N",
      "compress each PNG or Deflate TIFF on N threads ({low} to {high}); by default the\n"
      "processors kaspot may use, shared among the images converted at once.\n"
      "The output is the same bytes whatever N is",
      {1, mostThreads}},
     [](ConvertOptions& options, unsigned threads) {
         options.compression.threads = threads;
     }},
    {{"--help", nullptr, "print this help and exit"},
     [](ConvertOptions& options, const std::string&) {
         options.help = true;
     }},
};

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

}  // namespace

ConvertOptions parseConvertOptions(const Arguments& arguments) {
    ConvertOptions options;
    options.compression = askedCompression();
    std::vector<std::string> operands = parseOptions(arguments, convertOptions, "convert", options);
    if (options.help) {
        return options;
    }
    checkOperands(operands, options);
    options.image = operands.front();
    options.output = operands.back();
    options.images.assign(operands.begin(), operands.end() - 1);
    return options;
}

std::string convertUsage() {
    return "Usage: kaspot convert [OPTION]... IMAGE OUTPUT\n"
           "  or:  kaspot convert --to FORMAT [OPTION]... IMAGE... FOLDER\n"
           "  or:  kaspot convert --to FORMAT [OPTION]... IMAGE -\n"
           "Writes IMAGE to OUTPUT in the format that OUTPUT's extension names:\n"
           "  .png          one band: palette PNG with the colour table, 16-bit grey for 16-bit samples;\n"
           "                three bands: RGB\n"
           "  .tif, .tiff   one band: palette TIFF, 16-bit samples as they are (signed ones too);\n"
           "                three bands: RGB; with the resolution and its unit\n"
           "  .ppm          binary RGB; one band of up to 8 bits with the colour table applied\n"
           "  .pgm          binary grey, one-band images only: the stored sample values (maxval 65535\n"
           "                for 16-bit samples)\n"
           "One band may hold samples of 1, 2, 4, 8 or 16 bits, three bands 8-bit samples. Samples of 1, 2\n"
           "or 4 bits become palette indices, into greys spread from black to white when there is no colour\n"
           "table. Signed samples (8 or 16 bits) go to TIFF, or to any format with --stretch; a palette image's\n"
           "colours stand by its stored codes, signed or not, in PNG and PPM too.\n"
           "OUTPUT appears only once it is complete; it may not be IMAGE or one of its .hdr, .clr or .pal files.\n"
           "\n"
           "With --to, every IMAGE goes into the existing FOLDER as its base name with FORMAT's extension; a folder\n"
           "among the images stands for the .bil files directly inside it. Images are converted side by side; a\n"
           "failure is named on standard error and the others go on. An output that exists is kept unless\n"
           "--overwrite is given, and two images of one base name do not share an output: the first is converted.\n"
           "Exit code " +
           std::to_string(exitSuccess) + " when every image was converted, " + std::to_string(exitSomeFailed) +
           " when some were not.\n"
           "With --to and OUTPUT -, the one IMAGE goes to standard output as PNG, PPM or PGM (TIFF cannot).\n"
           "\n"
           "Options:\n" +
           optionHelp(convertOptions);
}

}  // namespace kaspot
