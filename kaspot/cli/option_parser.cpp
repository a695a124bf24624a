// The one parser of kaspot's command lines, and the layout of the options in a help text.
#include "cli/option_parser.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kaspot {

namespace {

// Reads a command's arguments against a list of OptionText and lays out the same list as help.
// parseArguments walks the arguments once, findOption recognises an option and fetches its value,
// and the caller's take acts on it; numberOf checks a value meant as a number. For the help,
// optionHelp builds a lead and a text for an option and listedHelp sets them in two columns,
// wrapped by wrappedWords. Errors leave through usageError, which throws, so the code after a
// check can rely on it. The indent is as wide as "  -h, ", which keeps the long names in one
// column.
constexpr char helpIndent[] = "      ";

// A lone "-" is too short to count, so it stays an operand; "--" does count and is told apart in
// parseArguments.
bool looksLikeOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// The index in options of the option argument is, with its value in value; options.size() when it is none.
// A separate value is the next argument, consumed.
std::size_t findOption(const Arguments& arguments, std::size_t& at, const std::vector<OptionText>& options,
                       const std::string& command, std::string& value) {
    const std::string& argument = arguments[at];
    for (std::size_t option = 0; option < options.size(); ++option) {
        const std::string name = options[option].name;
        bool takesValue = options[option].valueName != nullptr;
        const char* shortName = options[option].shortName;
        if (shortName != nullptr && argument == shortName) {
            value.clear();
            return option;
        }
        if (argument == name) {
            bool separateValue = takesValue && !options[option].valueOptional;
            // The next argument is taken whatever it looks like: --module --json makes --json the
            // path.
            if (separateValue && at + 1 >= arguments.size()) {
                usageError(command, "option " + name + " needs a value");
            }
            value = separateValue ? arguments[++at] : std::string();
            return option;
        }
        // Comparing the "=" as well keeps --module from matching --module-details. --module=a.so
        // gives a.so, and --module= gives an empty value.
        if (takesValue && argument.compare(0, name.size() + 1, name + "=") == 0) {
            value = argument.substr(name.size() + 1);
            return option;
        }
    }
    return options.size();
}

// Every placeholder in help replaced by number.
void writeIn(std::string& help, const std::string& placeholder, unsigned number) {
    // The search resumes at the number just written, which has no braces, so the loop ends.
    for (std::size_t at = help.find(placeholder); at != std::string::npos; at = help.find(placeholder, at)) {
        help.replace(at, placeholder.size(), std::to_string(number));
    }
}

}  // namespace

OptionText helpOption() {
    OptionText help{"--help", nullptr, "print this help and exit"};
    help.shortName = "-h";
    return help;
}

OptionText pathOption(const char* name, const char* valueName, std::string help) {
    OptionText option{name, valueName, std::move(help)};
    option.valueIsPath = true;
    return option;
}

std::string helpWithRange(const OptionText& option) {
    std::string help = option.help;
    // Without a range {low} and {high} stay as written; the default is filled in independently of
    // it.
    if (option.range.high != 0) {
        writeIn(help, "{low}", option.range.low);
        writeIn(help, "{high}", option.range.high);
    }
    if (option.range.byDefault) {
        writeIn(help, "{default}", *option.range.byDefault);
    }
    return help;
}

Arguments parseArguments(const Arguments& arguments, const std::vector<OptionText>& options, const std::string& command,
                         const std::function<void(std::size_t, const std::string&)>& take) {
    Arguments operands;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        // Stays on the option itself even when findOption moves at on to its value; the loop's
        // ++at then steps past that value.
        const std::string& argument = arguments[at];
        if (optionsEnded || !looksLikeOption(argument)) {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else {
            std::string value;
            std::size_t option = findOption(arguments, at, options, command, value);
            if (option == options.size()) {
                usageError(command, "unknown option " + argument);
            }
            take(option, value);
        }
    }
    return operands;
}

// Fills each line as far as it goes: with room 10, "aaaa bbbb cc" gives "aaaa bbbb" and "cc",
// because 9 + 1 + 2 is 12.
std::vector<std::string> wrappedWords(const std::string& text, std::size_t room) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t start = text.find_first_not_of(" \n"); start != std::string::npos;) {
        // The last word has no separator after it, so npos is cut down to the text's end.
        std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > room) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = text.find_first_not_of(" \n", end);
    }
    // Empty text still gives one empty line, without which listedHelp would drop a short lead that
    // has no text.
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string helpParagraph(const std::string& text) {
    std::string paragraph;
    for (const std::string& line : wrappedWords(text, helpWidth)) {
        paragraph += line + "\n";
    }
    return paragraph;
}

std::string optionHelp(const std::vector<OptionText>& options) {
    std::string help;
    for (const OptionText& option : options) {
        // "  -h, --help" where there is a short name, in the column the long names keep.
        std::string lead = option.shortName != nullptr ? std::string("  ") + option.shortName + ", " + option.name
                                                       : std::string(helpIndent) + option.name;
        if (option.valueName != nullptr) {
            lead +=
                option.valueOptional ? std::string("[=") + option.valueName + "]" : std::string(" ") + option.valueName;
        }
        help += listedHelp(lead, helpWithRange(option));
    }
    return help;
}

std::string listedHelp(std::string lead, const std::string& text) {
    std::string list;
    // Two blanks at least between the lead and its text.
    if (lead.size() + 2 > helpColumn) {
        // Reached from 23 characters on, as a lead of 22 still leaves two blanks before column 24.
        // The emptied lead is then padded to 24 blanks, so the text starts beneath.
        list += lead + "\n";
        lead.clear();
    }
    lead.resize(helpColumn, ' ');
    for (const std::string& line : wrappedWords(text, helpWidth - helpColumn)) {
        list += lead + line + "\n";
        lead = std::string(helpColumn, ' ');
    }
    return list;
}

unsigned numberOf(const OptionText& option, const std::string& value, const std::string& command) {
    const NumberRange& range = option.range;
    bool quoted = range.refusal == Refusal::quoted;
    // Few enough digits that reading them cannot overflow.
    std::size_t mostDigits = quoted ? 9 : std::to_string(range.high).size();
    unsigned long number = 0;
    // Leading zeros count towards the limit: 007 reads as 7 in a quoted range, but an unquoted one
    // up to 32 allows two digits and refuses it.
    bool digits = !value.empty() && value.size() <= mostDigits && std::all_of(value.begin(), value.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (digits) {
        number = std::stoul(value);
    }
    // digits is tested first, so the 0 left in number for unreadable text cannot pass in a range
    // that starts at 0.
    if (!digits || number < range.low || number > range.high) {
        std::string from = std::to_string(range.low) + " to " + std::to_string(range.high);
        std::string name = option.name;
        usageError(command, quoted ? "option " + name + " takes a whole number from " + from + ", not '" + value + "'"
                                   : name + " takes a number from " + from + ", not " + value);
    }
    return static_cast<unsigned>(number);
}

}  // namespace kaspot
