// The GeoSPOT module as the driver uses it: found beside the plug-in (or where KASPOT_MODULE names it), loaded
// once by kaspot's module loader, and asked for a new analyzer for every file.
#ifndef KASPOTRD_GDAL_MODULE_LIBRARY_H
#define KASPOTRD_GDAL_MODULE_LIBRARY_H

#include <string>

#include <kaspotrd80/interfaces.h>
#include "module_loader.h"

namespace kaspotrd::gdal {

using kaspot::AnalyzerPointer;
using kaspot::ReaderPointer;

// A new analyzer of the process's module, or null with the reason in error. The module is loaded on the first
// call and never unloaded (a dataset may outlive the driver manager).
AnalyzerPointer newAnalyzer(std::string& error);

// The module's path: $KASPOT_MODULE when set, else the module beside the plug-in, else the one in the
// directory above it (the build tree), else the installed module, by its path from the plug-in's directory.
std::string findModulePath();

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_MODULE_LIBRARY_H
