// Where kaspot meets the host library: the places kaspot looks for the module, and the library's failures
// turned into kaspot's exit codes.
#ifndef KASPOT_CLI_HOST_EDGE_H
#define KASPOT_CLI_HOST_EDGE_H

#include <memory>
#include <string>

#include "host/module_loader.h"
#include "host/opened_image.h"

namespace kaspot {

namespace host = kaspotrd::host;
using ImageTags = host::ImageTags;
using Palette = host::Palette;

// The exit code for a failure of the host library.
int exitCodeFor(host::Status status);
// Throws the failure as a ExitError with its exit code.
[[noreturn]] void raise(const host::Failure& failure);

// The module to load: explicitPath when given, else $KASPOT_MODULE, else the module beside the kaspot
// executable, else the one in the installed library directory. Throws ExitError(exitModule) when none is found.
std::string findModule(const std::string& explicitPath);
// The module findModule names, loaded and checked; throws ExitError(exitModule) when it is not usable.
std::unique_ptr<host::LoadedModule> loadModule(const std::string& explicitPath);
// A new analyzer; throws ExitError(exitModule) when the module makes none.
host::AnalyzerPointer newAnalyzer(const host::LoadedModule& module);
// The image at path recognised and its reader opened; throws ExitError with the failure's exit code otherwise.
std::unique_ptr<host::OpenedImage> openImage(const host::LoadedModule& module, const std::string& path);

}  // namespace kaspot

#endif  // KASPOT_CLI_HOST_EDGE_H
