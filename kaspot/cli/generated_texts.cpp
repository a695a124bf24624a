// The manual page's sections and the completion's words, made from the declarations the help is made from.
#include "cli/generated_texts.h"

#include <cctype>
#include <vector>

#include "cli/command_catalog.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

bool startsWord(const std::string& text, std::size_t at) {
    return at == 0 || std::string(" ([/'-").find(text[at - 1]) != std::string::npos;
}

// text with a backslash escaped and a dash that starts a word (or follows one) a minus sign.
std::string escaped(const std::string& text) {
    std::string roff;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\') {
            roff += "\\e";
        } else if (text[at] == '-' && startsWord(text, at)) {
            roff += "\\-";
        } else {
            roff += text[at];
        }
    }
    return roff;
}

// text as a line of roff: escaped, and kept as text where it starts with a control character.
std::string roffText(const std::string& text) {
    std::string roff = escaped(text);
    return !roff.empty() && (roff[0] == '.' || roff[0] == '\'') ? "\\&" + roff : roff;
}

std::string bold(const std::string& text) { return "\\fB" + escaped(text) + "\\fR"; }
std::string italic(const std::string& text) { return "\\fI" + escaped(text) + "\\fR"; }

// A form's arguments with options in bold and the words that stand for something (IMAGE, FORMAT) in italics:
// "[\fIOPTION\fR]... \fB\-\-to\fR \fIFORMAT\fR".
std::string roffArguments(const std::string& arguments) {
    std::string roff;
    for (std::size_t at = 0; at < arguments.size();) {
        char c = arguments[at];
        std::size_t end = at + 1;
        if (std::isupper(static_cast<unsigned char>(c))) {
            end = arguments.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_,", at);
            roff += italic(arguments.substr(at, end - at));
        } else if (c == '-' && (at == 0 || arguments[at - 1] == ' ' || arguments[at - 1] == '[')) {
            end = arguments.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at);
            roff += bold(arguments.substr(at, end - at));
        } else {
            roff += escaped(std::string(1, c));
        }
        at = end == std::string::npos ? arguments.size() : end;
    }
    return roff;
}

// The option as the help leads with it: "\fB\-h\fR, \fB\-\-help\fR", "\fB\-\-level\fR \fIN\fR",
// "\fB\-\-stretch\fR[=\fIMIN,MAX\fR]".
std::string roffOptionLead(const OptionText& option) {
    std::string lead = option.shortName != nullptr ? bold(option.shortName) + ", " : "";
    lead += bold(option.name);
    if (option.valueName != nullptr) {
        lead += option.valueOptional ? "[=" + italic(option.valueName) + "]" : " " + italic(option.valueName);
    }
    return lead;
}

// The help's lines as one paragraph.
std::string joinedLines(std::string text) {
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return text;
}

std::string optionList(const std::vector<OptionText>& options) {
    std::string list;
    for (const OptionText& option : options) {
        list += ".TP\n" + roffOptionLead(option) + "\n" + roffText(joinedLines(helpWithRange(option))) + "\n";
    }
    return list;
}

std::string synopsis() {
    std::string roff;
    for (const Command& command : commandCatalog()) {
        for (const CommandForm& form : command.forms) {
            roff += ".B kaspot " + std::string(command.name) + "\n" + roffArguments(form.arguments) + "\n.br\n";
        }
    }
    std::string own;
    for (const OptionText& option : mainOptions()) {
        own += (own.empty() ? "" : " | ") + bold(option.name);
    }
    return roff + ".B kaspot\n" + own + "\n";
}

std::string commandList() {
    std::string roff;
    for (const Command& command : commandCatalog()) {
        for (const CommandForm& form : command.forms) {
            roff += ".TP\n" + bold(command.name) + " " + roffArguments(argumentsWithoutOptions(form)) + "\n" +
                    roffText(form.summary) + "\n";
        }
    }
    return roff;
}

// kaspot's own options, then each command's under its name.
std::string optionSections() {
    std::string roff = ".SS kaspot\n" + optionList(mainOptions());
    for (const Command& command : commandCatalog()) {
        roff += ".SS kaspot " + std::string(command.name) + "\n" + optionList(command.options);
    }
    return roff;
}

std::string exitStatus() {
    std::string roff;
    for (const ExitCodeMeaning& entry : exitCodeMeanings) {
        roff += ".TP\n.B " + std::to_string(entry.code) + "\n" + roffText(entry.meaning) + "\n";
    }
    return roff;
}

// How the completion treats the value of an option that takes the next word.
std::string valueKind(const OptionText& option) {
    if (!option.choices.empty()) {
        std::string kind = "choice:";
        for (const std::string& choice : option.choices) {
            kind += (kind.back() == ':' ? "" : ",") + choice;
        }
        return kind;
    }
    return option.valueIsPath ? "path" : "other";
}

// The lines of _kaspot_options_NAME, _kaspot_values_NAME (every option that takes a value) and
// _kaspot_attached_NAME (those whose value only follows '=': "--progress=json").
std::string completionOf(const std::string& name, const std::vector<OptionText>& options) {
    std::string names;
    std::string values;
    std::string attached;
    for (const OptionText& option : options) {
        names += (names.empty() ? "" : " ") + std::string(option.name);
        if (option.shortName != nullptr) {
            names += std::string(" ") + option.shortName;
        }
        if (option.valueName != nullptr) {
            values += (values.empty() ? "" : " ") + std::string(option.name) + "=" + valueKind(option);
        }
        if (option.valueName != nullptr && option.valueOptional) {
            attached += (attached.empty() ? "" : " ") + std::string(option.name);
        }
    }
    return "_kaspot_options_" + name + "='" + names + "'\n_kaspot_values_" + name + "='" + values +
           "'\n_kaspot_attached_" + name + "='" + attached + "'\n";
}

}  // namespace

std::string manualSection(const std::string& section) {
    if (section == "synopsis") {
        return synopsis();
    }
    if (section == "commands") {
        return commandList();
    }
    if (section == "options") {
        return optionSections();
    }
    if (section == "exit-status") {
        return exitStatus();
    }
    usageError("", "no manual section " + section);
}

std::string completionData() {
    std::string commands;
    std::string data = completionOf("main", mainOptions());
    for (const Command& command : commandCatalog()) {
        commands += (commands.empty() ? "" : " ") + std::string(command.name);
        data += completionOf(command.name, command.options);
    }
    return "_kaspot_commands='" + commands + "'\n" + data;
}

}  // namespace kaspot
