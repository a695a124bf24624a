// The hosts' stream over one image file, lent to the module, at 64-bit positions. Reads of whole rows go
// straight from the file into the module's buffer, each at its own offset (pread, or ReadFile with an offset on
// Windows); small reads, such as the band rows of a three-band image, are served from one larger read ahead.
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

    // Reads of fewer bytes than this are served from the read ahead: below it, one call of the system costs
    // more than copying the bytes once more.
    static constexpr std::uint32_t smallReadBytes = 16 * 1024;
    // The bytes read ahead at a time, which stay in a core's own cache.
    static constexpr std::uint32_t aheadBytes = 256 * 1024;
    // The read ahead starts on a page, from a file offset on a page.
    static constexpr std::uint32_t pageBytes = 4096;

private:
    ImageStream(std::string path, system::NativeFile file, std::uint64_t size);

    std::uint32_t readDirect(std::uint8_t* bytes, std::uint32_t count);
    std::uint32_t readThroughAhead(std::uint8_t* bytes, std::uint32_t count);
    // Fills the read ahead from the current position on; false when the file has no byte there.
    bool fillAhead();

    std::string path_;
    system::NativeFile file_ = system::noFile;
    struct PageAlignedDelete {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], PageAlignedDelete> ahead_;
    // The file's bytes [aheadStart_, aheadEnd_) are in ahead_.
    std::uint64_t aheadStart_ = 0;
    std::uint64_t aheadEnd_ = 0;
};

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_IMAGE_STREAM_H
