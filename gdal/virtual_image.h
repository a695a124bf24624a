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
    std::unique_ptr<StagedSideFiles> staged;  // kept while the image is: the module's reader may read the copies
    std::unique_ptr<host::OpenedImage> image;
};

// The image recognised by module over a VsiStream. Without an image: Status::notRecognised when it is not the
// module's (no header found, in GDAL's listing or by VSIStatL, or one that does not describe the file),
// imageUnreadable when the side files or the image cannot be read through GDAL or staged; nothing stays staged
// then.
RecognisedImage recogniseVirtualImage(const host::LoadedModule& module, GDALOpenInfo* openInfo, host::Failure& failure);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_VIRTUAL_IMAGE_H
