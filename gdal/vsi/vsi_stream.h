// The stream the driver lends the module over an image on a GDAL virtual path (/vsizip/, /vsicurl/, /vsis3/,
// /vsimem/...): reads and seeks go through GDAL's VSIVirtualHandle at 64-bit positions, while the path the
// module sees names the local folder where the image's side files were staged.
#ifndef KASPOTRD_GDAL_VSI_STREAM_H
#define KASPOTRD_GDAL_VSI_STREAM_H

#include <cpl_vsi_virtual.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/host_status.h"
#include "host/host_stream.h"

namespace kaspotrd::gdal {

class VsiStream final : public host::HostStream {
public:
    // The stream over the regular file GDAL opens at virtualPath, named modulePath to the module; null, with
    // Status::imageUnreadable, when GDAL cannot open it or it is no regular file.
    static std::unique_ptr<VsiStream> open(const std::string& virtualPath, std::string modulePath,
                                           host::Failure& failure);
    ~VsiStream() override;
    VsiStream(const VsiStream&) = delete;
    VsiStream& operator=(const VsiStream&) = delete;

    std::int32_t open(KaWord mode) override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    const char* pathName() override { return modulePath_.c_str(); }

private:
    VsiStream(VSIVirtualHandle* handle, std::string modulePath, std::uint64_t size);

    VSIVirtualHandle* handle_;
    std::string modulePath_;
};

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_VSI_STREAM_H
