// kaspot's commands declared once: their forms, their options and what runs them, for the dispatch, the help,
// the manual page and the shell's completion.
#ifndef KASPOT_CLI_COMMAND_CATALOG_H
#define KASPOT_CLI_COMMAND_CATALOG_H

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_parser.h"

namespace kaspot {

// One form of a command's arguments and what it does.
struct CommandForm {
    const char* arguments;  // after the command's name: "--to FORMAT [OPTION]... IMAGE... FOLDER"
    const char* summary;    // one line
};

struct Command {
    const char* name;
    std::vector<CommandForm> forms;
    std::vector<OptionText> options;  // as its --help lists them
    std::string (*usage)();           // the text its --help prints
    int (*run)(const Arguments& arguments);
};

// Every command, in the order the help lists them.
const std::vector<Command>& commandCatalog();

// The command of that name, or null.
const Command* findCommand(const std::string& name);

// kaspot's own options, taken in place of a command.
const std::vector<OptionText>& mainOptions();

// The "Usage:" lines of a command's help, one a form: "Usage: kaspot convert [OPTION]... IMAGE OUTPUT".
std::string usageLines(const std::string& command);

// A form's arguments as the list of commands shows them, without "[OPTION]...".
std::string argumentsWithoutOptions(const CommandForm& form);

}  // namespace kaspot

#endif  // KASPOT_CLI_COMMAND_CATALOG_H
