// The hosts' stream over one image file, lent to the module: reads go straight from the file into the module's
// buffer, each at its own offset (pread, or ReadFile with an offset on Windows), at 64-bit positions.
#ifndef KASPOTRD_HOST_IMAGE_STREAM_H
#define KASPOTRD_HOST_IMAGE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <kaspotrd80/interfaces.h>
#include "host/host_status.h"
#include "host/host_system.h"

namespace kaspotrd::host {

class ImageStream final : public KaFileStream {
public:
    // The stream over the regular file at path; null, with Status::imageUnreadable, when it does not exist,
    // cannot be read or is no regular file.
    static std::unique_ptr<ImageStream> openFile(const std::string& path, Failure& failure);
    ~ImageStream();
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    std::int32_t open(KaWord mode) override;
    std::int32_t relayB() override { return 1; }
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t seek(std::int32_t offset, std::int32_t origin) override;
    void relayC() override {}
    KaWord relayA(KaWord, KaWord) override { return 0; }
    std::uint32_t length() override { return static_cast<std::uint32_t>(size_); }
    const char* pathName() override { return path_.c_str(); }

    // The file's size in bytes, in full (length() gives the low 32 bits the interface carries).
    std::uint64_t size() const { return size_; }
    // Puts the position at offset, for the next read: how a host that owns the stream reads rows in any order.
    void placeAt(std::uint64_t offset) { position_ = offset; }

    // Reads that start inside [start, start + capacity) and would run past its end are refused (answer 0) and
    // their count noted, so that the module can never write past the host's row buffer.
    void guardBuffer(const std::uint8_t* start, std::size_t capacity);
    // The count of the latest refused read, 0 when none was refused.
    std::uint32_t refusedCount() const { return refusedCount_; }

private:
    ImageStream(std::string path, system::NativeFile file, std::uint64_t size);
    bool overrunsGuard(const void* buffer, std::uint32_t count) const;

    std::string path_;
    system::NativeFile file_ = system::noFile;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    const std::uint8_t* guardStart_ = nullptr;
    std::size_t guardCapacity_ = 0;
    std::uint32_t refusedCount_ = 0;
};

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_IMAGE_STREAM_H
