// The GeoSPOT module as the driver uses it: found beside the plug-in (or where the GEOSPOT_MODULE or
// KASPOT_MODULE configuration option names it), loaded by the host library on the first open, and asked for a
// new analyzer for every file.
#ifndef KASPOTRD_GDAL_MODULE_LIBRARY_H
#define KASPOTRD_GDAL_MODULE_LIBRARY_H

#include <string>

#include "host/module_loader.h"

namespace kaspotrd::gdal {

// The process's module, loaded on the first call and never unloaded (a dataset may outlive the driver
// manager); null, with the reason in failure, when it cannot be loaded.
const host::LoadedModule* processModule(host::Failure& failure);

// The module's path: the GEOSPOT_MODULE configuration option when set, else KASPOT_MODULE, else the module
// beside the plug-in, else the one in the directory above it (the build tree), else the installed module, by its
// path from the plug-in's directory.
std::string findModulePath();

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_MODULE_LIBRARY_H
