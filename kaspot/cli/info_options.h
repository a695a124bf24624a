// kaspot info's command line: its options, their parsing and its help.
#ifndef KASPOT_CLI_INFO_OPTIONS_H
#define KASPOT_CLI_INFO_OPTIONS_H

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_parser.h"

namespace kaspot {

struct InfoOptions {
    std::vector<std::string> images;
    std::string modulePath;
    bool json = false;
    bool moduleDetails = false;  // the module's own answers in the text form too
    bool help = false;
};

// The options and images of kaspot info; throws ExitError(exitUsage) for a bad command line, or when no image
// is given without --help.
InfoOptions parseInfoOptions(const Arguments& arguments);

// The text --help prints.
std::string infoUsage();

// The options as --help lists them.
std::vector<OptionText> infoOptionTexts();

}  // namespace kaspot

#endif  // KASPOT_CLI_INFO_OPTIONS_H
