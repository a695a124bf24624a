// kaspot's commands declared once, for the dispatch, the help, the manual page and the shell's completion.
#include "cli/command_catalog.h"

#include "cli/check_options.h"
#include "cli/convert_options.h"
#include "cli/info_options.h"

namespace kaspot {

// Holds the table of commands and answers lookups and help text from it. findCommand searches the
// table by name, and usageLines goes through findCommand to write a command's forms. The table
// stores each command's usage and run functions without calling them, but it does call the
// functions that give the option texts.
const std::vector<Command>& commandCatalog() {
    // Built on the first call, as the option texts come from tables in other source files that may
    // not be ready during static initialisation. The functions called in this list must not call
    // commandCatalog themselves, since it is still being built.
    static const std::vector<Command> commands = {
        {"info",
         {{"[OPTION]... IMAGE...", "describe each IMAGE (or the images in a folder): size, samples, place, CRS"}},
         infoOptionTexts(),
         infoUsage,
         runInfo},
        {"convert",
         {{"[OPTION]... IMAGE OUTPUT", "write IMAGE as PNG, TIFF, PPM or PGM, chosen by OUTPUT's extension"},
          {"--to FORMAT [OPTION]... IMAGE... FOLDER", "write every IMAGE (or every image in a folder) into FOLDER"},
          {"--to FORMAT [OPTION]... IMAGE -", "write IMAGE to standard output"}},
         convertOptionTexts(),
         convertUsage,
         runConvert},
        {"check",
         {{"[OPTION]... IMAGE...", "say what in each IMAGE's files could make a reader show it wrongly"}},
         checkOptionTexts(),
         checkUsage,
         runCheck},
    };
    return commands;
}

// The match is exact, letter case included. The pointer leads into the static table and stays
// valid while the program runs.
const Command* findCommand(const std::string& name) {
    for (const Command& command : commandCatalog()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

const std::vector<OptionText>& mainOptions() {
    static const std::vector<OptionText> options = {
        helpOption(),
        {"--version", nullptr, "print kaspot's version and exit"},
    };
    return options;
}

std::string usageLines(const std::string& command) {
    std::string lines;
    // The command must be in the catalog, as the pointer is used without a test for null.
    for (const CommandForm& form : findCommand(command)->forms) {
        lines += std::string(lines.empty() ? "Usage: " : "  or:  ") + "kaspot " + command + " " + form.arguments + "\n";
    }
    return lines;
}

// The space after the dots is cut as well: "--to FORMAT [OPTION]... IMAGE -" becomes "--to FORMAT
// IMAGE -", with one space left between the words.
std::string argumentsWithoutOptions(const CommandForm& form) {
    std::string arguments = form.arguments;
    const std::string options = "[OPTION]... ";
    std::size_t at = arguments.find(options);
    return at == std::string::npos ? arguments : arguments.erase(at, options.size());
}

}  // namespace kaspot
