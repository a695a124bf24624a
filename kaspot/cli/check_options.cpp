// kaspot check's command line: its options declared once, for the parser and for the help.
#include "cli/check_options.h"

#include "cli/command_catalog.h"
#include "cli/option_parser.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

// Turns the arguments of kaspot check into CheckOptions and builds the command's help, both from
// one table. Each entry joins an option's text to the action that sets its field:
// parseCheckOptions has parseOptions run the actions, while checkUsage and checkOptionTexts use
// the texts. The table is filled by code run at program start, so the static initialisation of
// another source file must not depend on it.
const OptionTable<CheckOptions> checkOptions = {
    {{"--json", nullptr,
      "print one JSON object a line instead of text, one for each image, with its\n"
      "\"findings\" (each a \"severity\", \"code\" and \"message\"), or \"error\" when it\n"
      "cannot be checked"},
     [](CheckOptions& options, const std::string&) {
         options.json = true;
     }},
    {helpOption(),
     [](CheckOptions& options, const std::string&) {
         options.help = true;
     }},
};

}  // namespace

CheckOptions parseCheckOptions(const Arguments& arguments) {
    CheckOptions options;
    // The actions set json and help in options during this call; what it returns, the operands,
    // becomes the images. That is why help can be tested right after it.
    options.images = parseOptions(arguments, checkOptions, "check", options);
    if (options.images.empty() && !options.help) {
        usageError("check", "no image given");
    }
    return options;
}

// The exit codes are joined in from their constants, so the help follows a changed value. The
// usage lines come from the command catalog, which must therefore keep an entry named "check".
std::string checkUsage() {
    return usageLines("check") +
           helpParagraph(
               "Reads each IMAGE's header and side files (and its samples where a .stx gives their range) "
               "and prints, one a line, what could make a reader show the image wrongly: a file size the "
               "header does not describe, keys no reader uses, misspelled or given twice, a zero byte or a "
               "line GDAL's reader stops at, signed samples without PIXELTYPE, side files in another letter "
               "case, colour files the readers read otherwise, a .stx the samples contradict, first bytes "
               "another GDAL driver takes, and where the origin lies. Each finding is an 'error' (the "
               "module does not show the image), a 'warning' or a 'note'.") +
           helpParagraph("A folder stands for the .bil files directly inside it. The exit code is " +
                         std::to_string(exitSuccess) + " when no finding is graver than a note, " +
                         std::to_string(exitCheckFindings) + " when one is, " + std::to_string(exitSomeFailed) +
                         " when some of several images could not be checked (each named on standard error); one "
                         "image alone that cannot be checked keeps its own code (" +
                         std::to_string(exitImageMissing) + " missing, " + std::to_string(exitNotRecognised) +
                         " no header).") +
           "\n"
           "Options:\n" +
           optionHelp(checkOptions);
}

std::vector<OptionText> checkOptionTexts() { return textsOf(checkOptions); }

}  // namespace kaspot
