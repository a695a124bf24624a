// kaspot: a host for the kaspotrd80 module that shows GeoSPOT images and converts them to common formats.
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "cli/command_catalog.h"
#include "cli/generated_texts.h"
#include "host/printable_text.h"
#include "system/exit_error.h"
#include "system/os.h"

#ifndef KASPOT_VERSION
// Runs one command line and turns its outcome into the process's exit status. main hands the
// arguments after the program name to dispatch, which answers help, version and two options for
// the build itself and gives the rest to the command found in the catalog. Failures travel as
// exceptions up to main, which reports them on standard error. The version must be a string
// literal, since dispatch joins it to its neighbours at compile time.
#define KASPOT_VERSION "unknown"
#endif

namespace {

// The short form comes from the option's own entry, so a name absent from mainOptions() matches
// nothing, not even itself.
bool isMainOption(const std::string& argument, const std::string& name) {
    for (const kaspot::OptionText& option : kaspot::mainOptions()) {
        if (option.name == name) {
            return argument == name || (option.shortName != nullptr && argument == option.shortName);
        }
    }
    return false;
}

int dispatch(const kaspot::Arguments& arguments) {
    using namespace kaspot;
    // front() and begin() + 1 below need at least one argument.
    if (arguments.empty()) {
        usageError("", "no command given");
    }
    const std::string& command = arguments.front();
    Arguments rest(arguments.begin() + 1, arguments.end());
    if (isMainOption(command, "--help") || command == "help") {
        std::cout << mainUsage();
        return exitSuccess;
    }
    if (isMainOption(command, "--version")) {
        std::cout << "kaspot " KASPOT_VERSION "\n";
        return exitSuccess;
    }
    // Not in the help: the build makes the manual page and the shell's completion with these.
    if (command == manualOption && rest.size() == 1) {
        // Reached with exactly one argument after the option; any other number goes on to the
        // command lookup below.
        std::cout << manualSection(rest.front());
        return exitSuccess;
    }
    if (command == completionOption && rest.empty()) {
        std::cout << completionData();
        return exitSuccess;
    }
    if (const Command* found = findCommand(command)) {
        return found->run(rest);
    }
    usageError("", "unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    kaspot::os::ignoreBrokenPipes();
    try {
        return dispatch(kaspot::Arguments(argv + 1, argv + argc));
    } catch (const kaspot::ExitError& error) {
        // The message can carry text from the command line, such as an unknown command's name,
        // hence printableText.
        std::cerr << "kaspot: " << kaspotrd::host::printableText(error.what()) << "\n";
        return error.code();
    } catch (const std::bad_alloc&) {
        std::cerr << "kaspot: out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << "kaspot: " << kaspotrd::host::printableText(error.what()) << "\n";
    } catch (...) {
        std::cerr << "kaspot: the module raised an unknown exception\n";
    }
    // Reached from the handlers that return no code of their own.
    return kaspot::exitUnexpected;
}
