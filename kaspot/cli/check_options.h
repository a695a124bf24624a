// kaspot check's command line: its options, their parsing and its help.
#ifndef KASPOT_CLI_CHECK_OPTIONS_H
#define KASPOT_CLI_CHECK_OPTIONS_H

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_parser.h"

namespace kaspot {

// kaspot check's exit code when some image has a finding graver than a note.
inline constexpr int exitCheckFindings = 1;

struct CheckOptions {
    std::vector<std::string> images;
    bool json = false;
    bool help = false;
};

// The options and images of kaspot check; throws ExitError(exitUsage) for a bad command line, or when no image
// is given without --help.
CheckOptions parseCheckOptions(const Arguments& arguments);

// The text --help prints.
std::string checkUsage();

// The options as the help lists them.
std::vector<OptionText> checkOptionTexts();

}  // namespace kaspot

#endif  // KASPOT_CLI_CHECK_OPTIONS_H
