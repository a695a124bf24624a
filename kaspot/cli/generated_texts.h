// The sections of kaspot's manual page and the words of its shell completion that come from the declarations of
// its commands, options and exit codes, so that they say what --help says.
#ifndef KASPOT_CLI_GENERATED_TEXTS_H
#define KASPOT_CLI_GENERATED_TEXTS_H

#include <string>

namespace kaspot {

// kaspot --manual SECTION prints manualSection(SECTION); kaspot --completion-data prints completionData().
inline constexpr char manualOption[] = "--manual";
inline constexpr char completionOption[] = "--completion-data";

// The body of a section of the manual page in roff, without its heading: "synopsis", "commands", "options" or
// "exit-status". Another name is a usage error.
std::string manualSection(const std::string& section);

// The shell variables the bash completion reads: _kaspot_commands, and for kaspot itself (main) and each command
// _kaspot_options_NAME, its options, and _kaspot_values_NAME, "OPTION=KIND" for each option whose value is the
// next word, KIND being "path", "choice:A,B,..." or "other".
std::string completionData();

}  // namespace kaspot

#endif  // KASPOT_CLI_GENERATED_TEXTS_H
