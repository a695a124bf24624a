// The GeoSPOT module as the driver uses it: found beside the plug-in (or where KASPOT_MODULE names it), loaded
// once with the system loader, and asked for a new analyzer for every file.
#ifndef KASPOTRD_GDAL_MODULE_LIBRARY_H
#define KASPOTRD_GDAL_MODULE_LIBRARY_H

#include <memory>
#include <string>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::gdal {

// Objects the module made end through kaRelease, which hands their storage back to the module.
using AnalyzerPointer = std::unique_ptr<KaFileAnalyzer, KaReleaser>;
using ReaderPointer = std::unique_ptr<KaFileReader, KaReleaser>;

class ModuleLibrary {
public:
    // The process's module, loaded on the first call and never unloaded (a dataset may outlive the driver
    // manager); null, with the reason in error, when none loads.
    static const ModuleLibrary* instance(std::string& error);

    // A new analyzer, or null when the module makes none.
    AnalyzerPointer newAnalyzer() const { return AnalyzerPointer(newAnalyzer_()); }

private:
    explicit ModuleLibrary(KaNewFileAnalyzerFunction newAnalyzer) : newAnalyzer_(newAnalyzer) {}
    static const ModuleLibrary* load(std::string& error);

    KaNewFileAnalyzerFunction newAnalyzer_;
};

// The module's path: $KASPOT_MODULE when set, else the module beside the plug-in, else the one in the
// directory above it (the build tree), else the installed module, by its path from the plug-in's directory.
std::string findModulePath();

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_MODULE_LIBRARY_H
