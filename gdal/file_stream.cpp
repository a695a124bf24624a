// The driver's stream over one image file.
#include "file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kaspotrd::gdal {

FileStream::FileStream(std::string path) : path_(std::move(path)) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    // The check uses the open descriptor, not the path, so it judges the very file that will be
    // read; a folder, FIFO or device is closed again and isOpen() stays false.
    if (descriptor_ >= 0 && (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (descriptor_ >= 0) {
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
}

FileStream::~FileStream() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// The constructor has already opened the file, so this only reports the result and leaves the
// position alone.
std::int32_t FileStream::open(KaWord /*mode*/) { return isOpen() ? 1 : 0; }

std::uint32_t FileStream::read(void* buffer, std::uint32_t count) {
    if (!isOpen() || overrunsGuard(buffer, count)) {
        return 0;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    // A seek may leave the position past the end; testing it first keeps the unsigned subtraction
    // below from wrapping.
    while (done < count && position_ < size_) {
        std::uint64_t left = size_ - position_;
        std::uint32_t wanted = count - done < left ? count - done : static_cast<std::uint32_t>(left);
        ssize_t got = ::pread(descriptor_, bytes + done, wanted, static_cast<off_t>(position_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // An error or a file shortened since opening ends the loop, and the bytes already read
        // still count.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(got);
        position_ += static_cast<std::uint64_t>(got);
    }
    return done;
}

// Answers 0 when the new position is valid, -1 (position unchanged) when it would fall before the start.
std::int32_t FileStream::seek(std::int32_t offset, std::int32_t origin) {
    std::int64_t base = 0;
    if (origin == kaSeekFromCurrent) {
        base = static_cast<std::int64_t>(position_);
    } else if (origin != kaSeekFromStart) {
        // Any other origin, such as the file's end, is refused.
        return -1;
    }
    std::int64_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    position_ = static_cast<std::uint64_t>(target);
    return 0;
}

void FileStream::guardBuffer(const std::uint8_t* start, std::size_t capacity) {
    guardStart_ = start;
    guardCapacity_ = capacity;
}

bool FileStream::overrunsGuard(const void* buffer, std::uint32_t count) const {
    if (guardStart_ == nullptr) {
        return false;
    }
    auto address = reinterpret_cast<std::uintptr_t>(buffer);
    auto start = reinterpret_cast<std::uintptr_t>(guardStart_);
    // Testing address < start first keeps the difference from wrapping.
    if (address < start || address - start >= guardCapacity_) {
        return false;
    }
    // With a capacity of 100 and a read starting at byte 60, a count of 40 fits and 41 is refused.
    return count > guardCapacity_ - (address - start);
}

}  // namespace kaspotrd::gdal
