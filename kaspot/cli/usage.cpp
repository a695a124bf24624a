// kaspot's own usage text, and the usage error every command gives.
#include "cli/command_catalog.h"
#include "cli/option_parser.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

// Builds the help for kaspot as a whole and raises the error for a bad command line. mainUsage
// joins fixed paragraphs with lists made from the command catalog, the main options and the exit
// code table, so a new entry there shows up by itself. A command gets one list entry for each of
// its forms, with its name repeated.
std::string commandList() {
    std::string list;
    for (const Command& command : commandCatalog()) {
        for (const CommandForm& form : command.forms) {
            list += listedHelp("  " + std::string(command.name) + " " + argumentsWithoutOptions(form), form.summary);
        }
    }
    return list;
}

std::string exitCodeList() {
    std::string list;
    for (const ExitCodeMeaning& entry : exitCodeMeanings) {
        list += listedHelp("  " + std::to_string(entry.code), entry.meaning);
    }
    return list;
}

}  // namespace

std::string mainUsage() {
    return "Usage: kaspot COMMAND [OPTION]... ARGUMENT...\n" +
           helpParagraph(
               "Reads GeoSPOT images (.bil with .hdr, optional .clr or .pal) through the kaspotrd80 "
               "module.") +
           "\n"
           "Commands:\n" +
           commandList() +
           "\n"
           "Options:\n" +
           optionHelp(mainOptions()) +
           "\n"
           "Exit status:\n" +
           exitCodeList() + "\n" +
           helpParagraph(
               "Run 'kaspot COMMAND --help' for a command's options. The module is found by --module "
               "PATH, else the KASPOT_MODULE environment variable, else kaspotrd80.so beside kaspot, else "
               "in the installed library directory.");
}

// Throws on every call, so callers need no return after it. For info and "no image given" the
// message reads: no image given (see 'kaspot info --help'). An empty command points to kaspot
// --help instead.
void usageError(const std::string& command, const std::string& problem) {
    std::string help = command.empty() ? "kaspot --help" : "kaspot " + command + " --help";
    throw ExitError(exitUsage, problem + " (see '" + help + "')");
}

}  // namespace kaspot
