// An image on a GDAL virtual path recognised by the module.
#include "virtual_image.h"

#include <utility>

#include "kaspotrd_rules/side_files.h"
#include "vsi/vsi_stream.h"

namespace kaspotrd::gdal {

namespace {

// Checked before anything is staged, so that another format's ".bil" costs no folder.
bool hasVirtualHeader(GDALOpenInfo* openInfo) {
    return !findVirtualSideFile(openInfo->pszFilename, rules::headerExtension, openInfo->GetSiblingFiles()).empty();
}

}  // namespace

// A case-sensitive test of the prefix alone; whether the path exists is not looked at.
bool isVirtualPath(const char* path) { return STARTS_WITH(path, "/vsi"); }

// Goes from the cheapest step to the dearest: look for the header, stage the side files, open the
// stream, then ask the module.
RecognisedImage recogniseVirtualImage(const host::LoadedModule& module, GDALOpenInfo* openInfo,
                                      host::Failure& failure) {
    const std::string path = openInfo->pszFilename;
    if (!hasVirtualHeader(openInfo)) {
        failure = {host::Status::notRecognised, path + " is not recognised as a GeoSPOT image: its header " +
                                                    CPLResetExtension(path.c_str(), "hdr") + " does not exist"};
        return {};
    }
    StagingFailure stagingFailure;
    RecognisedImage found;
    found.staged = StagedSideFiles::stage(path, openInfo->GetSiblingFiles(), stagingFailure);
    if (!found.staged) {
        failure = {host::Status::imageUnreadable, stagingFailure.message};
        // found is returned here, not an empty result, so that machineFault reaches the caller.
        found.machineFault = stagingFailure.local ? stagingFailure.message : std::string();
        return found;
    }
    // The stream is given both names: path, and the name inside the staging folder, beside which
    // the module looks for side files.
    std::unique_ptr<VsiStream> stream = VsiStream::open(path, found.staged->modulePath(), failure);
    if (!stream) {
        // Leaving here destroys found, and with it the staged folder and its copies.
        return {};
    }
    found.image = host::OpenedImage::recognise(module, std::move(stream), path, failure);
    if (!found.image) {
        return {};
    }
    // The staged copies travel with the image and last until the caller drops staged.
    return found;
}

}  // namespace kaspotrd::gdal
