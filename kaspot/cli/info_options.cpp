// kaspot info's command line: its options declared once, for the parser and for the help.
#include "cli/info_options.h"

#include "cli/command_catalog.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

const OptionTable<InfoOptions> infoOptions = {
    {{"--json", nullptr,
      "print one JSON object a line instead of text, one for each image (with \"error\"\n"
      "when it cannot be read)"},
     [](InfoOptions& options, const std::string&) {
         options.json = true;
     }},
    {pathOption("--module", "PATH", "load the module from PATH"),
     [](InfoOptions& options, const std::string& path) {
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
    options.images = parseOptions(arguments, infoOptions, "info", options);
    if (options.images.empty() && !options.help) {
        usageError("info", "no image given");
    }
    return options;
}

std::string infoUsage() {
    return usageLines("info") +
           "Prints the module's kinds and identity, whether IMAGE is recognised as a GeoSPOT image, and the reader's\n"
           "answer for every attribute: size, bits per sample, photometric kind, samples per pixel, resolutions and\n"
           "their unit, and a summary of the colour map.\n"
           "A folder stands for the .bil files directly inside it. Several images are described one after the other,\n"
           "each with an 'error:' line when it cannot be read; the exit code is then " +
           std::to_string(exitSuccess) +
           " when every image was\n"
           "described, " +
           std::to_string(exitSomeFailed) +
           " when some were not (each also named on standard error).\n"
           "\n"
           "Options:\n" +
           optionHelp(infoOptions);
}

std::vector<OptionText> infoOptionTexts() { return textsOf(infoOptions); }

}  // namespace kaspot
