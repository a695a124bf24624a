// A zeroed block of bytes from the module's allocator, released when destroyed.
#ifndef KASPOTRD_PLATFORM_BYTE_BUFFER_H
#define KASPOTRD_PLATFORM_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/os_calls.h"

namespace kaspotrd::platform {

// Owns one zeroed allocation together with its size, taken in the sized constructor and released
// by the destructor. Moves carry pointer and size together and copying is deleted, so a block has
// one owner. A default-constructed buffer, or one moved from by construction, holds null and size
// 0.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // size zeroed bytes. Throws std::bad_alloc when memory is exhausted.
    explicit ByteBuffer(std::size_t size) : data_(static_cast<std::uint8_t*>(os::allocateZeroed(size))), size_(size) {
        if (data_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    // os::release receives null here when the buffer is empty.
    ~ByteBuffer() { os::release(data_); }
    ByteBuffer(ByteBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    // Swapping leaves this buffer's old block in other, so it is released when other is destroyed,
    // not at the assignment.
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_BYTE_BUFFER_H
