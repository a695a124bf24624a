// The hosts' stream over one image file, lent to the module: reads go straight from the file into the module's
// buffer, each at its own offset (pread, or ReadFile with an offset on Windows), at 64-bit positions.
#ifndef KASPOTRD_HOST_IMAGE_STREAM_H
#define KASPOTRD_HOST_IMAGE_STREAM_H

#include <cstdint>
#include <memory>
#include <string>

#include "host/host_status.h"
#include "host/host_stream.h"
#include "host/host_system.h"

namespace kaspotrd::host {

class ImageStream final : public HostStream {
public:
    // The stream over the regular file at path; null, with Status::imageUnreadable, when it does not exist,
    // cannot be read or is no regular file.
    static std::unique_ptr<ImageStream> openFile(const std::string& path, Failure& failure);
    ~ImageStream() override;
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    std::int32_t open(KaWord mode) override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    const char* pathName() override { return path_.c_str(); }

private:
    ImageStream(std::string path, system::NativeFile file, std::uint64_t size);

    std::string path_;
    system::NativeFile file_ = system::noFile;
};

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_IMAGE_STREAM_H
