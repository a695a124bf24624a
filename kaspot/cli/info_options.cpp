// kaspot info's command line: its options declared once, for the parser and for the help.
#include "cli/info_options.h"

#include "cli/command_catalog.h"
#include "cli/option_parser.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

// Turns the arguments after info into an InfoOptions and builds the help that goes with them, both
// from the one table below, so a new entry is parsed and listed without further work.
// parseInfoOptions lets the shared parser call an entry's function on the settings when it meets
// that option, and takes what remains as the images. infoUsage and infoOptionTexts read only the
// table's texts and set nothing.
const OptionTable<InfoOptions> infoOptions = {
    {{"--json", nullptr,
      "print one JSON object a line instead of text, one for each image (with \"error\"\n"
      "when it cannot be read), the module's answers always under \"module\""},
     [](InfoOptions& options, const std::string&) {
         options.json = true;
     }},
    {{"--module-details", nullptr,
      "also print the module's own answers: its kinds, format, vendor, extensions,\n"
      "legal notice and the reader's answer for every TIFF-numbered attribute"},
     [](InfoOptions& options, const std::string&) {
         options.moduleDetails = true;
     }},
    {pathOption("--module", "PATH", "load the module from PATH"),
     [](InfoOptions& options, const std::string& path) {
         // A later --module replaces an earlier one: after --module a --module b the path is b.
         options.modulePath = path;
     }},
    {helpOption(),
     [](InfoOptions& options, const std::string&) {
         options.help = true;
     }},
};

}  // namespace

InfoOptions parseInfoOptions(const Arguments& arguments) {
    InfoOptions options;
    // The entries' functions write into options during this call. The operands it returns become
    // the images, so a name such as -x.bil counts as an image only after "--".
    options.images = parseOptions(arguments, infoOptions, "info", options);
    // Tested once the whole line is parsed, so --help may come before or after other options and
    // needs no image.
    if (options.images.empty() && !options.help) {
        usageError("info", "no image given");
    }
    return options;
}

std::string infoUsage() {
    return usageLines("info") +
           helpParagraph(
               "Describes each GeoSPOT image as GDAL reads it through the GeoSPOT driver: its size in "
               "columns and rows, bands, sample type and byte order, how its rows lie in the file (LAYOUT, "
               "SKIPBYTES, BANDROWBYTES, TOTALROWBYTES, BAND_RGB), the file's size against the size its "
               "header expects, its origin and pixel size and whether they are the header's or a world file's, its "
               "spatial reference (name and EPSG code), its "
               "no-data value and the files found beside it. An image the module does not recognise or "
               "refuses to open is described as far as its header tells.") +
           helpParagraph(
               "A folder stands for the .bil files directly inside it. Several images are described one "
               "after the other, each with an 'error:' line when it cannot be read; the exit code is then " +
               std::to_string(exitSuccess) + " when every image was described, " + std::to_string(exitSomeFailed) +
               " when some were not (each also named on standard error).") +
           "\n"
           "Options:\n" +
           optionHelp(infoOptions);
}

std::vector<OptionText> infoOptionTexts() { return textsOf(infoOptions); }

}  // namespace kaspot
