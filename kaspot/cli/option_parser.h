// The options of a command declared once, in a table, and the one parser and help layout every command uses.
#ifndef KASPOT_CLI_OPTION_PARSER_H
#define KASPOT_CLI_OPTION_PARSER_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace kaspot {

// What an option is on the command line and in the help: "--name", or "--name VALUE" and "--name=VALUE" when it
// takes a value.
struct OptionText {
    const char* name;       // with its dashes: "--level"
    const char* valueName;  // what the help calls the value ("N"); null for an option without one
    const char* help;       // its lines in the help, '\n' between them
};

// One option of a command whose settings are a Settings.
template <typename Settings>
struct Option {
    OptionText text;
    // Sets what the option sets; value is empty for an option without one. A bad value is a usage error.
    void (*take)(Settings& settings, const std::string& value);
};

template <typename Settings>
using OptionTable = std::vector<Option<Settings>>;

// Hands each option among arguments, in order, to take with its index in options and its value, and answers
// the operands: "-", every argument that does not start with '-', and every argument after "--". An unknown
// option or a value missing at the end is a usage error of command.
Arguments parseArguments(const Arguments& arguments, const std::vector<OptionText>& options, const std::string& command,
                         const std::function<void(std::size_t, const std::string&)>& take);

// The lines of a help text that list options: each option and its value name in a column of 24, its help beside
// it and under it.
std::string optionHelp(const std::vector<OptionText>& options);

// text as a whole number from low to high, in decimal digits only; otherwise a usage error of command that
// names option.
unsigned wholeNumber(const std::string& text, unsigned low, unsigned high, const std::string& option,
                     const std::string& command);

template <typename Settings>
std::vector<OptionText> textsOf(const OptionTable<Settings>& table) {
    std::vector<OptionText> texts;
    for (const Option<Settings>& option : table) {
        texts.push_back(option.text);
    }
    return texts;
}

// The options among arguments set into settings by the table's declarations; answers the operands.
template <typename Settings>
Arguments parseOptions(const Arguments& arguments, const OptionTable<Settings>& table, const std::string& command,
                       Settings& settings) {
    return parseArguments(arguments, textsOf(table), command, [&](std::size_t option, const std::string& value) {
        table[option].take(settings, value);
    });
}

template <typename Settings>
std::string optionHelp(const OptionTable<Settings>& table) {
    return optionHelp(textsOf(table));
}

}  // namespace kaspot

#endif  // KASPOT_CLI_OPTION_PARSER_H
