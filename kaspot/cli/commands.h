// kaspot's commands, each given the arguments that follow its name.
#ifndef KASPOT_COMMANDS_H
#define KASPOT_COMMANDS_H

#include <string>
#include <vector>

namespace kaspot {

using Arguments = std::vector<std::string>;

// Each answers the exit code, or throws ExitError.
int runInfo(const Arguments& arguments);
int runConvert(const Arguments& arguments);
int runCheck(const Arguments& arguments);

// kaspot's usage text, printed for kaspot --help; each command's is beside its options.
std::string mainUsage();

// A bad command line: throws ExitError(exitUsage) naming the command whose --help explains it.
[[noreturn]] void usageError(const std::string& command, const std::string& problem);

}  // namespace kaspot

#endif  // KASPOT_COMMANDS_H
