// kaspot's manual page, as the build makes it, says what kaspot's --help says: every command's options with
// their text, ranges and defaults written in, and every exit code with its meaning. Both sides are parsed, so
// an option or a code that one of them lacks fails. The helps themselves fit an 80-column terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kaspot/support/kaspot_runner.h"
#include "system/exit_error.h"

namespace kaspot::testing {
namespace {

using OptionList = std::map<std::string, std::string>;  // an option's lead ("--level N") and its text

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? "" : text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::string helpOf(const std::vector<std::string>& arguments) {
    RunResult run = runKaspot(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// The options a help lists: "  -h, --help  text" or "      --level N  text", continued on lines indented 24.
OptionList helpOptions(const std::string& help) {
    static const std::regex lead(
        R"(^  (-[A-Za-z], |    )(--[a-z][a-z-]*(\[=[A-Z,_]+\]| [A-Z][A-Za-z,_\[\]]*(?= |$))?) *(.*)$)");
    OptionList options;
    std::string last;
    for (const std::string& line : linesOf(help)) {
        std::smatch match;
        if (std::regex_match(line, match, lead)) {
            last = (match[1] == "    " ? "" : match[1].str()) + match[2].str();
            options[last] = match[4];
        } else if (!last.empty() && line.compare(0, 24, std::string(24, ' ')) == 0) {
            options[last] += (options[last].empty() ? "" : " ") + trimmed(line);
        } else {
            last.clear();
        }
    }
    return options;
}

// The lines of a help's section ("Commands:") up to the blank line that ends it.
std::vector<std::string> helpSection(const std::string& help, const std::string& heading) {
    std::vector<std::string> lines = linesOf(help);
    std::vector<std::string> section;
    for (auto line = std::find(lines.begin(), lines.end(), heading); line != lines.end() && ++line != lines.end();) {
        if (line->empty()) {
            break;
        }
        section.push_back(*line);
    }
    return section;
}

std::vector<std::string> helpCommands(const std::string& mainHelp) {
    std::vector<std::string> commands;
    for (const std::string& line : helpSection(mainHelp, "Commands:")) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^  ([a-z][a-z-]*)( |$)")) &&
            std::find(commands.begin(), commands.end(), match[1].str()) == commands.end()) {
            commands.push_back(match[1]);
        }
    }
    return commands;
}

// Each code and its meaning, continued on lines indented 24.
std::map<int, std::string> helpExitCodes(const std::string& mainHelp) {
    std::map<int, std::string> codes;
    std::string* meaning = nullptr;
    for (const std::string& line : helpSection(mainHelp, "Exit status:")) {
        std::smatch match;
        if (std::regex_match(line, match, std::regex("^  ([0-9]+) +(.*)$"))) {
            meaning = &codes[std::stoi(match[1])];
            *meaning = match[2];
        } else if (meaning != nullptr && line.compare(0, 24, std::string(24, ' ')) == 0) {
            *meaning += " " + trimmed(line);
        } else {
            meaning = nullptr;
        }
    }
    return codes;
}

// A roff line as the reader sees it: fonts dropped, escaped dashes and backslashes as they print.
std::string plainRoff(const std::string& line) {
    std::string plain = std::regex_replace(line, std::regex(R"(\\f[BIRP]|\\&)"), "");
    plain = std::regex_replace(plain, std::regex(R"(\\-)"), "-");
    return std::regex_replace(plain, std::regex(R"(\\e)"), "\\");
}

struct Manual {
    std::map<std::string, OptionList> options;  // by ".SS kaspot COMMAND": "" for kaspot's own
    std::map<int, std::string> exitCodes;
};

// Each ".TP" of OPTIONS and EXIT STATUS: its tag line, then its text up to the next request.
Manual readManual(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << "no manual page at " << path;
    std::stringstream text;
    text << file.rdbuf();
    Manual manual;
    std::string section;
    std::string command;
    std::string tag;
    std::string* body = nullptr;
    bool tagNext = false;
    for (const std::string& line : linesOf(text.str())) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            body = nullptr;
        } else if (line.rfind(".SS ", 0) == 0) {
            command = trimmed(line.substr(4) == "kaspot" ? "" : line.substr(std::string(".SS kaspot ").size()));
            body = nullptr;
        } else if (line == ".TP") {
            tagNext = true;
            body = nullptr;
            continue;
        } else if (tagNext) {
            tag = plainRoff(line.rfind(".B ", 0) == 0 ? line.substr(3) : line);
            if (section == "OPTIONS") {
                body = &manual.options[command][tag];
            } else if (section == "EXIT STATUS") {
                body = &manual.exitCodes[std::stoi(tag)];
            }
        } else if (body != nullptr && !line.empty() && line[0] != '.') {
            *body += (body->empty() ? "" : " ") + plainRoff(line);
            tagNext = false;
            continue;
        } else {
            body = nullptr;
        }
        tagNext = false;
    }
    return manual;
}

TEST(ManualPage, ListsEveryOptionOfKaspotAndOfEachCommandAsItsHelpDoes) {
    Manual manual = readManual(KASPOT_MANUAL_PAGE);
    OptionList own = helpOptions(helpOf({"--help"}));
    ASSERT_TRUE(own.count("-h, --help")) << "kaspot --help lists no -h, --help";
    EXPECT_EQ(manual.options[""], own);
    std::vector<std::string> commands = helpCommands(helpOf({"--help"}));
    ASSERT_GE(commands.size(), 2u) << "kaspot --help lists no commands";
    for (const std::string& command : commands) {
        OptionList options = helpOptions(helpOf({command, "--help"}));
        EXPECT_TRUE(options.count("-h, --help")) << command;
        EXPECT_TRUE(manual.options.count(command)) << "the manual has no options of " << command;
        EXPECT_EQ(manual.options[command], options) << command;
    }
    // The numbers of a range are written in as the help writes them.
    EXPECT_EQ(manual.options["convert"]["--level N"],
              "compression level of PNG and Deflate TIFF, 1 (fastest) to 9 (smallest); 6 by default");
    EXPECT_EQ(manual.options.size(), commands.size() + 1) << "the manual has options of a command help does not list";
}

TEST(ManualPage, GivesEveryExitCodeWithTheMeaningHelpGives) {
    Manual manual = readManual(KASPOT_MANUAL_PAGE);
    std::map<int, std::string> help = helpExitCodes(helpOf({"--help"}));
    for (int code = exitSuccess; code <= exitSomeFailed; ++code) {
        EXPECT_TRUE(help.count(code)) << "kaspot --help does not give exit code " << code;
        EXPECT_TRUE(manual.exitCodes.count(code)) << "the manual does not give exit code " << code;
    }
    EXPECT_EQ(manual.exitCodes, help);
}

// kaspot's help and every command's fit an 80-column terminal: no line wraps there.
TEST(Help, EveryLineFitsEightyColumns) {
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    for (const std::string& command : helpCommands(helpOf({"--help"}))) {
        helps.push_back({command, "--help"});
    }
    for (const std::vector<std::string>& arguments : helps) {
        for (const std::string& line : linesOf(helpOf(arguments))) {
            EXPECT_LE(line.size(), 79u) << "kaspot " << arguments.front() << ": " << line;
        }
    }
}

// The page's prose sections as the reader sees them, by name: every line that is no request but .B's text.
std::map<std::string, std::string> manualSections(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << "no manual page at " << path;
    std::stringstream text;
    text << file.rdbuf();
    std::map<std::string, std::string> sections;
    std::string section;
    for (const std::string& line : linesOf(text.str())) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
        } else if (line.rfind(".B ", 0) == 0 || line.rfind(".I ", 0) == 0 || (!line.empty() && line[0] != '.')) {
            sections[section] += plainRoff(line[0] == '.' ? line.substr(3) : line) + "\n";
        }
    }
    return sections;
}

// FILES names the module where this build installs it, and EXAMPLES runs every command help lists.
TEST(ManualPage, NamesTheInstalledModuleAndShowsEveryCommand) {
    std::map<std::string, std::string> sections = manualSections(KASPOT_MANUAL_PAGE);
    EXPECT_NE(sections["FILES"].find(KASPOT_INSTALLED_MODULE "\n"), std::string::npos)
        << "FILES does not name " << KASPOT_INSTALLED_MODULE << ":\n"
        << sections["FILES"];
    for (const std::string& command : helpCommands(helpOf({"--help"}))) {
        EXPECT_NE(sections["EXAMPLES"].find("kaspot " + command + " "), std::string::npos)
            << "no example of kaspot " << command << ":\n"
            << sections["EXAMPLES"];
    }
}

}  // namespace
}  // namespace kaspot::testing
