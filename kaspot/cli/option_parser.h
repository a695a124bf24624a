// The options of a command declared once, in a table, and the one parser and help layout every command uses.
#ifndef KASPOT_CLI_OPTION_PARSER_H
#define KASPOT_CLI_OPTION_PARSER_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"

namespace kaspot {

// How an option that takes a whole number tells a value it refuses.
enum class Refusal {
    // "option --level takes a whole number from 1 to 9, not '0'"; up to nine digits are read.
    quoted,
    // "--jobs takes a number from 1 to 32, not 0", as --jobs has always said it; no more digits are read than
    // the highest value has.
    unquoted,
};

// The whole numbers an option takes, from low to high, and the one it stands at when not given, where that is
// a number.
struct NumberRange {
    unsigned low = 0;
    unsigned high = 0;  // 0: the option takes no number
    std::optional<unsigned> byDefault = std::nullopt;
    Refusal refusal = Refusal::quoted;
};

// What an option is on the command line and in the help: "--name", or "--name VALUE" and "--name=VALUE" when it
// takes a value, or "--name" and "--name=VALUE" when its value is optional.
struct OptionText {
    const char* name;       // with its dashes: "--level"
    const char* valueName;  // what the help calls the value ("N"); null for an option without one
    // Its text in the help, wrapped there ('\n' is a space); {low}, {high} and {default} stand for range's numbers.
    std::string help;
    NumberRange range{};  // for an option that takes a whole number
    // The value only as "--name=VALUE", shown as "--name[=VALUE]": "--name" alone takes an empty one.
    bool valueOptional = false;
    const char* shortName = nullptr;  // "-h" beside "--help", for an option without a value; or null
    // What the shell completes as the value: one of choices where there are any, else a path where valueIsPath.
    std::vector<std::string> choices{};
    bool valueIsPath = false;
};

// --help, also -h, the same in every command.
OptionText helpOption();

// An option whose value is a file's path.
OptionText pathOption(const char* name, const char* valueName, std::string help);

// option's help with the numbers of its range in place of {low}, {high} and {default}, as the help shows it.
std::string helpWithRange(const OptionText& option);

// One option of a command whose settings are a Settings: either it takes its value as text, or it takes a whole
// number that the parser has checked against text.range.
template <typename Settings>
struct Option {
    using TakeText = void (*)(Settings& settings, const std::string& value);
    using TakeNumber = void (*)(Settings& settings, unsigned number);

    Option(OptionText text, TakeText takeText) : text(std::move(text)), takeText(takeText) {}
    Option(OptionText text, TakeNumber takeNumber) : text(std::move(text)), takeNumber(takeNumber) {}

    OptionText text;
    // Sets what the option sets; value is empty for an option without one. A bad value is a usage error.
    TakeText takeText = nullptr;
    TakeNumber takeNumber = nullptr;
};

template <typename Settings>
using OptionTable = std::vector<Option<Settings>>;

// Hands each option among arguments, in order, to take with its index in options and its value, and answers
// the operands: "-", every argument that does not start with '-', and every argument after "--". An unknown
// option or a value missing at the end is a usage error of command.
Arguments parseArguments(const Arguments& arguments, const std::vector<OptionText>& options, const std::string& command,
                         const std::function<void(std::size_t, const std::string&)>& take);

// The widest line of a help, so that an 80-column terminal shows it as written; and the column that lists'
// texts start in (options, commands, exit codes).
constexpr std::size_t helpWidth = 79;
constexpr std::size_t helpColumn = 24;

// text's words, its line breaks taken as spaces, in lines of at most room characters (a longer word alone on one).
std::vector<std::string> wrappedWords(const std::string& text, std::size_t room);

// text as a paragraph of the help: its words in lines within helpWidth, each ending in a line feed.
std::string helpParagraph(const std::string& text);
// An entry of a help list: lead ("  name ARGUMENTS", indent included), then text in the list's column, wrapped
// within the help's width; a lead too long for the column stands on a line of its own, the text beneath it.
std::string listedHelp(std::string lead, const std::string& text);

// The lines of a help text that list options: each option and its value name in helpColumn, its help (with its
// range's numbers written in) beside it and under it, wrapped within helpWidth.
std::string optionHelp(const std::vector<OptionText>& options);

// value as a whole number within option's range; otherwise a usage error of command, worded as the range's
// refusal says.
unsigned numberOf(const OptionText& option, const std::string& value, const std::string& command);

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
        const Option<Settings>& declared = table[option];
        if (declared.takeNumber != nullptr) {
            declared.takeNumber(settings, numberOf(declared.text, value, command));
        } else {
            declared.takeText(settings, value);
        }
    });
}

template <typename Settings>
std::string optionHelp(const OptionTable<Settings>& table) {
    return optionHelp(textsOf(table));
}

}  // namespace kaspot

#endif  // KASPOT_CLI_OPTION_PARSER_H
