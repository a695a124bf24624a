// kaspot's own usage text, and the usage error every command gives.
#include "cli/command_catalog.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

constexpr std::size_t listColumn = 24;

// "  lead  text", text in the list's column, or on the next line there when lead is too long for it.
std::string listed(const std::string& lead, const std::string& text) {
    std::string line = "  " + lead;
    if (line.size() + 1 > listColumn) {
        line += "\n";
        line.resize(line.size() + listColumn - 1, ' ');
    } else {
        line.resize(listColumn - 1, ' ');
    }
    return line + " " + text + "\n";
}

std::string commandList() {
    std::string list;
    for (const Command& command : commandCatalog()) {
        for (const CommandForm& form : command.forms) {
            list += listed(std::string(command.name) + " " + argumentsWithoutOptions(form), form.summary);
        }
    }
    return list;
}

std::string exitCodeList() {
    std::string list;
    for (const ExitCodeMeaning& entry : exitCodeMeanings) {
        list += listed(std::to_string(entry.code), entry.meaning);
    }
    return list;
}

}  // namespace

std::string mainUsage() {
    return "Usage: kaspot COMMAND [OPTION]... ARGUMENT...\n"
           "Reads GeoSPOT images (.bil with .hdr, optional .clr or .pal) through the kaspotrd80 module.\n"
           "\n"
           "Commands:\n" +
           commandList() +
           "\n"
           "Options:\n" +
           optionHelp(mainOptions()) +
           "\n"
           "Exit status:\n" +
           exitCodeList() +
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
