// What every stream a host lends the module over one image has, whichever file layer holds the bytes: the
// position and the image's full size, seeking, placing the position for rows read in any order, and a guard
// over the host's row buffer. Each host's stream adds the reading.
#ifndef KASPOTRD_HOST_HOST_STREAM_H
#define KASPOTRD_HOST_HOST_STREAM_H

#include <cstddef>
#include <cstdint>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::host {

class HostStream : public KaFileStream {
public:
    // Virtual here: where the interface's own destructor is not (Microsoft's layout spelt out by hand), a host
    // still ends its streams through this type.
    virtual ~HostStream() = default;
    HostStream(const HostStream&) = delete;
    HostStream& operator=(const HostStream&) = delete;

    std::int32_t relayB() override { return 1; }
    // Answers 0 when the new position is valid, -1 (position unchanged) when it would fall before the start.
    std::int32_t seek(std::int32_t offset, std::int32_t origin) final;
    void relayC() override {}
    KaWord relayA(KaWord, KaWord) override { return 0; }
    std::uint32_t length() final { return static_cast<std::uint32_t>(size_); }

    // The file's size in bytes, in full (length() gives the low 32 bits the interface carries).
    std::uint64_t size() const { return size_; }
    // Puts the position at offset, for the next read: how a host that owns the stream reads rows in any order.
    void placeAt(std::uint64_t offset) { position_ = offset; }

    // Reads that start inside [start, start + capacity) and would run past its end are refused (answer 0) and
    // their count noted, so that the module can never write past the host's row buffer.
    void guardBuffer(const std::uint8_t* start, std::size_t capacity);
    // The count of the latest refused read, 0 when none was refused.
    std::uint32_t refusedCount() const { return refusedCount_; }

protected:
    explicit HostStream(std::uint64_t size) : size_(size) {}

    std::uint64_t position() const { return position_; }
    void advance(std::uint64_t count) { position_ += count; }
    // True, with the count noted, when a read of count bytes into buffer must be refused: each read() asks first.
    bool refusesRead(const void* buffer, std::uint32_t count);

private:
    bool overrunsGuard(const void* buffer, std::uint32_t count) const;

    std::uint64_t size_;
    std::uint64_t position_ = 0;
    const std::uint8_t* guardStart_ = nullptr;
    std::size_t guardCapacity_ = 0;
    std::uint32_t refusedCount_ = 0;
};

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_HOST_STREAM_H
