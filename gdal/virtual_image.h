// An image on a GDAL virtual path (/vsizip/, /vsitar/, /vsicurl/, /vsis3/, /vsimem/...) recognised by the
// module: its side files staged where the module opens them, the stream reading the image through GDAL.
#ifndef KASPOTRD_GDAL_VIRTUAL_IMAGE_H
#define KASPOTRD_GDAL_VIRTUAL_IMAGE_H

#include <gdal_priv.h>

#include <memory>
#include <string>

#include "host/opened_image.h"
#include "vsi/side_file_staging.h"

namespace kaspotrd::gdal {

// Whether GDAL reads path through one of its virtual file systems rather than the system's file calls.
bool isVirtualPath(const char* path);

// An image the module recognised, with its staged side files when it lies on a virtual path.
struct RecognisedImage {
    // Needed only while the open runs: the module reads its side files in the identify and the reader's open,
    // and the driver reads the header's keys from the staged copy.
    std::unique_ptr<StagedSideFiles> staged;
    std::unique_ptr<host::OpenedImage> image;
    // Without an image: why this machine could not stage the side files (the temporary folder missing, full or
    // read-only), empty when the failure is the image's.
    std::string machineFault;
};

// The image recognised by module over a VsiStream. Without an image: Status::notRecognised when it is not the
// module's (no header found, in GDAL's listing or by VSIStatL, or one that does not describe the file),
// imageUnreadable when the side files or the image cannot be read through GDAL or staged, with machineFault
// set when the staging failed locally; nothing stays staged then.
RecognisedImage recogniseVirtualImage(const host::LoadedModule& module, GDALOpenInfo* openInfo, host::Failure& failure);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_VIRTUAL_IMAGE_H
