// kaspot's commands, each given the arguments that follow its name.
#ifndef KASPOT_COMMANDS_H
#define KASPOT_COMMANDS_H

#include <string>
#include <vector>

namespace kaspot {

using Arguments = std::vector<std::string>;

// Each answers the exit code, or throws HostError.
int runInfo(const Arguments& arguments);
int runConvert(const Arguments& arguments);

// Usage texts, printed for --help.
extern const char* const mainUsage;
extern const char* const infoUsage;
extern const char* const convertUsage;

// A bad command line: throws HostError(exitUsage) naming the command whose --help explains it.
[[noreturn]] void usageError(const std::string& command, const std::string& problem);

// Whether argument is "--name" or "--name=value"; with a value, the value is stored and the next argument is
// consumed when the value is not attached.
bool takeOption(const Arguments& arguments, std::size_t& at, const std::string& name, std::string* value,
                const std::string& command);

}  // namespace kaspot

#endif  // KASPOT_COMMANDS_H
