// kaspot convert's command line: its options declared once, for the parser and for the help.
#include "cli/convert_options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "batch/convert_batch.h"
#include "cli/command_catalog.h"
#include "cli/compression_options.h"
#include "kaspotrd_rules/reader_lines.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

// Built by a function because the help text and the choices are both filled at run time from the
// known formats. The choices are also what the shell completion offers for the option's value.
OptionText toOption() {
    OptionText to{"--to", "FORMAT", formatList() + ": the format of every output, and the extension"};
    for (const FormatExtension& known : formatExtensions) {
        to.choices.emplace_back(known.extension);
    }
    return to;
}

// usageError does not return, so when this function ends normally options.to holds a format and
// options.toExtension the word that named it.
void takeFormat(ConvertOptions& options, const std::string& extension) {
    // A bare extension: formatForPath would also take "a.png" or "x/.png".
    bool bare = extension.find_first_of("./\\") == std::string::npos;
    // The dot is put in front because formatForPath reads a path: "png" is looked up as ".png". A
    // word with a dot or a slash, such as "a.png", gives nullopt without that lookup and is
    // refused below.
    options.to = bare ? formatForPath("." + extension) : std::nullopt;
    if (!options.to) {
        usageError("convert", "--to takes " + formatList() + ", not " + extension);
    }
    // The extension is kept as typed beside the format, since one format can have two: tif and
    // tiff are both TIFF, and the outputs take the one that was asked for.
    options.toExtension = extension;
}

// --stretch alone, or --stretch=MIN,MAX: two decimal numbers, MIN below MAX.
void takeStretch(ConvertOptions& options, const std::string& range) {
    // Set before the range is looked at, so that --stretch alone counts as a request too. It
    // returns without touching low and high, and their absence means the image's own lowest and
    // highest samples.
    options.stretch.asked = true;
    if (range.empty()) {
        return;
    }
    // Without a comma the whole text is read as the low number and high stays empty, so
    // "--stretch=5" is refused below instead of being taken as half a range.
    std::size_t comma = range.find(',');
    std::optional<double> low = kaspotrd::rules::plainDecimal(range.substr(0, comma));
    std::optional<double> high =
        comma == std::string::npos ? std::nullopt : kaspotrd::rules::plainDecimal(range.substr(comma + 1));
    // The comparison is negated so that everything but a true "below" is refused: equal ends such
    // as 5,5, which leave no range to spread, as well as numbers that do not compare at all.
    if (!low || !high || !(*low < *high)) {
        usageError("convert", "--stretch takes MIN,MAX, two numbers with MIN below MAX, not " + range);
    }
    options.stretch.low = low;
    options.stretch.high = high;
}

// value's whole numbers, separated by separator: each of digits alone, at most highest; none when it is not so.
std::optional<std::vector<std::uint32_t>> wholeNumbers(const std::string& value, char separator,
                                                       std::uint32_t highest) {
    // Each pass cuts out one piece, from begin up to the next separator. "10,20" gives "10" with
    // end 2, then "20" with begin 3 and end 5, the size, which finishes the list. A returned list
    // therefore holds at least one number.
    std::vector<std::uint32_t> numbers;
    std::size_t begin = 0;
    while (true) {
        // For the last piece find gives npos, which min turns into the size of the value; the test
        // for the end below relies on that.
        std::size_t end = std::min(value.find(separator, begin), value.size());
        std::string digits = value.substr(begin, end - begin);
        // Ten digits at most, so that reading them cannot overflow.
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        // Ten digits reach 9999999999, which fits 64 bits but not 32. The number is therefore read
        // wide and compared with highest before it is narrowed. Leading zeros are accepted within
        // the ten digits: "007" is 7.
        std::uint64_t number = std::stoull(digits);
        if (number > highest) {
            return std::nullopt;
        }
        numbers.push_back(static_cast<std::uint32_t>(number));
        if (end == value.size()) {
            return numbers;
        }
        // After a trailing separator begin equals the size. substr allows that and gives an empty
        // piece, so "10," is refused on the next pass rather than read as one number.
        begin = end + 1;
    }
}

// --window X,Y,WIDTH,HEIGHT: the upper-left column and row from 0, a width and height from 1.
void takeWindow(ConvertOptions& options, const std::string& value) {
    std::optional<std::vector<std::uint32_t>> numbers =
        wholeNumbers(value, ',', std::numeric_limits<std::uint32_t>::max());
    // The count is tested before the elements are read, so the indexes stay within the list. X and
    // Y may be 0, but a width or height of 0 would select no pixels. Whether the window lies
    // within the image cannot be told here, as no image is open yet.
    if (!numbers || numbers->size() != 4 || (*numbers)[2] == 0 || (*numbers)[3] == 0) {
        usageError("convert",
                   "--window takes X,Y,WIDTH,HEIGHT, four whole numbers with WIDTH and HEIGHT from 1, not " + value);
    }
    options.frame.window = PixelWindow{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

// --size WIDTH or WIDTHxHEIGHT, each from 1 to mostFrameSide.
void takeSize(ConvertOptions& options, const std::string& value) {
    std::optional<std::vector<std::uint32_t>> numbers = wholeNumbers(value, 'x', mostFrameSide);
    // wholeNumbers lets 0 through, as --window needs it for X and Y, so zeros are looked for here.
    // "800" and "800x600" fit; "0x600" and "800x600x2" do not.
    bool fits = numbers && numbers->size() <= 2 && std::count(numbers->begin(), numbers->end(), 0u) == 0;
    if (!fits) {
        usageError("convert", "--size takes WIDTH or WIDTHxHEIGHT, whole numbers from 1 to " +
                                  std::to_string(mostFrameSide) + ", not " + value);
    }
    options.frame.width = numbers->front();
    // Without a second number the height is assigned nullopt, which asks for the aspect ratio to
    // be kept and also clears a height stored by an earlier --size.
    options.frame.height = numbers->size() == 2 ? std::optional<std::uint32_t>(numbers->back()) : std::nullopt;
}

// The forms --progress=FORM names, the first also --progress alone's.
constexpr std::pair<const char*, ProgressForm> progressForms[] = {{"line", ProgressForm::line},
                                                                  {"json", ProgressForm::json}};

// An empty form, from --progress alone, matches the first entry of progressForms, so the order of
// that table decides the default form. ProgressForm::none is not in the table: only --no-progress
// sets it.
void takeProgressForm(ConvertOptions& options, const std::string& form) {
    for (const auto& [name, shown] : progressForms) {
        if (form == name || (form.empty() && shown == progressForms[0].second)) {
            options.progress = shown;
            return;
        }
    }
    usageError("convert", "--progress takes line or json, not " + form);
}

// The choices come from the table takeProgressForm searches, so a form added there is both
// accepted and offered by the completion; the help text and the error message name the forms in
// words of their own. valueOptional makes the value one that follows '=', as in --progress=json.
OptionText progressOption() {
    OptionText progress{"--progress", "FORM",
                        "how progress is shown on standard error: line (the default) redraws one line\n"
                        "fitted to the terminal when stderr is one and the images hold 16 MiB or more;\n"
                        "json writes a JSON object a line each second and at the end, always: bytes and\n"
                        "images done and in all, failures, rate, seconds left and the current image"};
    progress.valueOptional = true;
    for (const auto& form : progressForms) {
        progress.choices.emplace_back(form.first);
    }
    return progress;
}

// Each entry pairs an option's text with the function that stores its value, and parseOptions,
// optionHelp and textsOf all work from this one table. A function with an unsigned parameter
// belongs to an option that declares a numeric range; the others get the value as text. {low},
// {high} and {default} in a text stand for the limits declared beside it.
const OptionTable<ConvertOptions> convertOptions = {
    {toOption(), takeFormat},
    {{"--overwrite", nullptr,
      "replace outputs and their side files (world file, .prj) that exist; the form\n"
      "IMAGE OUTPUT always replaces OUTPUT itself"},
     [](ConvertOptions& options, const std::string&) {
         options.overwrite = true;
     }},
    {{"--force", nullptr, "write the image to standard output (-) even when it is a terminal"},
     [](ConvertOptions& options, const std::string&) {
         options.force = true;
     }},
    {{"--jobs",
      "N",
      "convert N images at once ({low} to {high}; the number of processors by default)",
      {1, mostJobs, std::nullopt, Refusal::unquoted}},
     [](ConvertOptions& options, unsigned count) {
         // The lowest count declared is 1, which leaves 0 free to mean that --jobs was not given.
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
    {{"--window", "X,Y,WIDTH,HEIGHT",
      "write only the WIDTH x HEIGHT pixels from column X, row Y (the upper left, from\n"
      "0); the window must lie within the image. Only its rows are read. The\n"
      "georeferencing moves with it; --stretch without MIN,MAX takes the window's range"},
     takeWindow},
    {{"--size", "WIDTH[xHEIGHT]",
      "write the image (or the window) WIDTH x HEIGHT pixels large, 1 to " + std::to_string(mostFrameSide) +
          "\n"
          "each; without xHEIGHT the height keeps the aspect ratio (rounded, at least 1).\n"
          "A pixel of grey, 16-bit or RGB samples is the mean of the pixels its area\n"
          "covers, no-data left out; of a palette or 1, 2 or 4-bit image, the pixel under\n"
          "its centre. Larger sizes enlarge alike. The georeferencing's pixel size and the\n"
          "resolution scale with it"},
     takeSize},
    {pathOption("--module", "PATH", "load the module from PATH"),
     [](ConvertOptions& options, const std::string& path) {
         options.modulePath = path;
     }},
    {progressOption(), takeProgressForm},
    {{"--no-progress", nullptr, "show no progress"},
     [](ConvertOptions& options, const std::string&) {
         options.progress = ProgressForm::none;
     }},
    {{"--no-georeference", nullptr,
      "write no GeoTIFF tags, no-data value, world file or .prj (kept by default:\n"
      "GeoTIFF and GDAL_NODATA in TIFF, PNG transparency, a world file and .prj beside)"},
     [](ConvertOptions& options, const std::string&) {
         options.georeference = false;
     }},
    {{"--uncompressed", nullptr, "write TIFF strips without compression (Deflate otherwise)"},
     [](ConvertOptions& options, const std::string&) {
         // Only Deflate in TIFF is switched off. The level stays as it is, because PNG output is
         // compressed with it too.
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
         // --fast, --best and --level write the same field, so they replace one another instead of
         // adding up.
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
    {helpOption(),
     [](ConvertOptions& options, const std::string&) {
         // Only noted here; parseConvertOptions tests it before it looks at the operands.
         options.help = true;
     }},
};

// Without --to: IMAGE OUTPUT, the format from OUTPUT's extension. With it: IMAGE... FOLDER, or IMAGE -.
void checkOperands(const std::vector<std::string>& operands, const ConvertOptions& options) {
    // The caller takes the first operand as the image and the last as the output. With fewer than
    // two these would be the same word, or there would be none to take.
    if (operands.size() < 2) {
        usageError("convert", "an image and an output are needed");
    }
    // Only the last operand can mean standard output; a "-" further forward is left among the
    // images.
    bool toStandardOutput = operands.back() == standardOutputName;
    if (!options.to) {
        if (toStandardOutput) {
            usageError("convert", "writing to standard output (-) needs --to png, ppm or pgm");
        }
        if (operands.size() > 2) {
            usageError("convert", "several images need --to FORMAT and an output folder");
        }
        // Exactly two operands are left here, IMAGE and OUTPUT. The extension of OUTPUT is not
        // examined in this function.
        return;
    }
    // "--to png a.bil -" passes, while "--to png a.bil b.bil -" has three operands and is refused,
    // as one stream cannot hold separate image files. A folder takes any number of images.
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
    // Must come before the parsing: --level, --threads and the like overwrite single fields of
    // these settings, and a later assignment would undo them.
    options.compression = askedCompression();
    std::vector<std::string> operands = parseOptions(arguments, convertOptions, "convert", options);
    // --help has to work without operands, so the options are returned with image, output and
    // images still empty.
    if (options.help) {
        return options;
    }
    checkOperands(operands, options);
    options.image = operands.front();
    options.output = operands.back();
    // Everything but the last operand. For "a.bil b.bil out" images holds a.bil and b.bil, image
    // is a.bil and output is "out". checkOperands has made sure of two operands, so images is not
    // empty.
    options.images.assign(operands.begin(), operands.end() - 1);
    return options;
}

// The exit codes and the option list are inserted from the constants and the table the program
// itself uses, so they follow a change there. The rest is fixed prose, to be kept in step by hand
// with the formats and the operand rules.
std::string convertUsage() {
    return usageLines("convert") +
           "Writes IMAGE to OUTPUT in the format that OUTPUT's extension names:\n"
           "  .png          one band: grey PNG when the colours are the grey ramp (no .clr\n"
           "                or .pal file, or a table of greys), else palette PNG with the\n"
           "                colour table; 16-bit grey for unsigned 16-bit samples; three\n"
           "                bands: RGB\n"
           "  .tif, .tiff   one band: grey or palette TIFF as for PNG, 16-bit samples as\n"
           "                they are (signed ones too); three bands: RGB; with the\n"
           "                resolution and its unit\n"
           "  .ppm          binary RGB; one band of up to 8 bits with the colour table\n"
           "                applied\n"
           "  .pgm          binary grey, one-band images only: the stored sample values\n"
           "                (maxval 65535 for 16-bit samples)\n" +
           helpParagraph(
               "One band may hold samples of 1, 2, 4, 8 or 16 bits, three bands 8-bit samples. Samples "
               "of 1, 2 or 4 bits become palette indices, into greys spread from black to white when "
               "there is no colour table. Signed samples (8 or 16 bits) go to TIFF, or to any format with "
               "--stretch; a palette image's colours stand by its stored codes, signed or not, in PNG and "
               "PPM too. OUTPUT appears only once it is complete; it may not be IMAGE or one of its .hdr, "
               ".clr or .pal files.") +
           "\n" +
           helpParagraph(
               "With --to, every IMAGE goes into the existing FOLDER as its base name with FORMAT's "
               "extension; a folder among the images stands for the .bil files directly inside it. Images "
               "are converted side by side; a failure is named on standard error and the others go on. An "
               "output that exists is kept unless --overwrite is given, and two images of one base name do "
               "not share an output: the first is converted. Exit code " +
               std::to_string(exitSuccess) + " when every image was converted, " + std::to_string(exitSomeFailed) +
               " when some were not.") +
           helpParagraph(
               "With --to and OUTPUT -, the one IMAGE goes to standard output as PNG, PPM or PGM (TIFF "
               "cannot), and not to a terminal unless --force is given. A closed pipe ends kaspot with exit "
               "code " +
               std::to_string(exitOutputFailed) + ".") +
           "\n"
           "Options:\n" +
           optionHelp(convertOptions);
}

std::vector<OptionText> convertOptionTexts() { return textsOf(convertOptions); }

}  // namespace kaspot
