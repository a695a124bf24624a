// kaspot's own usage text, and the usage error every command gives.
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "system/exit_error.h"

namespace kaspot {

std::string mainUsage() {
    // kaspot's own options, taken before any command.
    const std::vector<OptionText> mainOptions = {
        {"--help", nullptr, "print this help and exit"},
        {"--version", nullptr, "print kaspot's version and exit"},
    };
    return "Usage: kaspot COMMAND [OPTION]... ARGUMENT...\n"
           "Reads GeoSPOT images (.bil with .hdr, optional .clr or .pal) through the kaspotrd80 module.\n"
           "\n"
           "Commands:\n"
           "  info IMAGE...         print what the module says of each IMAGE (or of the images in a folder)\n"
           "  convert IMAGE OUTPUT  write IMAGE as PNG, TIFF, PPM or PGM, chosen by OUTPUT's extension\n"
           "  convert --to FORMAT IMAGE... FOLDER\n"
           "                        write every IMAGE (or every image in a folder) into FOLDER\n"
           "  convert --to FORMAT IMAGE -\n"
           "                        write IMAGE to standard output\n"
           "  check IMAGE...        say what in each IMAGE's files could make a reader show it wrongly\n"
           "\n"
           "Options:\n" +
           optionHelp(mainOptions) +
           "\n"
           "Run 'kaspot COMMAND --help' for a command's options. The module is found by --module PATH, else the\n"
           "KASPOT_MODULE environment variable, else kaspotrd80.so beside kaspot, else in the installed library\n"
           "directory.\n";
}

void usageError(const std::string& command, const std::string& problem) {
    std::string help = command.empty() ? "kaspot --help" : "kaspot " + command + " --help";
    throw ExitError(exitUsage, problem + " (see '" + help + "')");
}

}  // namespace kaspot
