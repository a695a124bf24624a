// kaspot's stream over one image file.
#include "image_stream.h"

#include "exit_codes.h"

namespace kaspot {

namespace {
// The module seeks only from the start and from the current position; kaspot's stream also knows the end.
constexpr std::int32_t fromEnd = 2;
}  // namespace

ImageStream::ImageStream(std::string path) : path_(std::move(path)) {
    std::string error;
    file_ = platform::openForReading(path_, error);
    if (file_ == platform::noFile) {
        throw HostError(exitImageMissing, "cannot open image " + path_ + ": " + error);
    }
    std::optional<std::uint64_t> regularSize = platform::regularFileSize(file_);
    if (!regularSize) {
        platform::closeFile(file_);
        throw HostError(exitImageMissing, "image " + path_ + " is not a regular file");
    }
    size_ = *regularSize;
}

ImageStream::~ImageStream() { platform::closeFile(file_); }

// The file is open from construction on; the mode (kaspot passes 0, reading) asks for nothing more.
std::int32_t ImageStream::open(KaWord /*mode*/) { return file_ != platform::noFile ? 1 : 0; }

std::uint32_t ImageStream::read(void* buffer, std::uint32_t count) {
    if (overrunsGuard(buffer, count)) {
        refusedCount_ = count;
        return 0;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count && position_ < size_) {
        std::int64_t got = platform::readAt(file_, bytes + done, count - done, position_);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(got);
        position_ += static_cast<std::uint64_t>(got);
    }
    return done;
}

// Answers 0 when the new position is valid, -1 (position unchanged) when it would fall before the start.
std::int32_t ImageStream::seek(std::int32_t offset, std::int32_t origin) {
    std::int64_t base = 0;
    if (origin == kaSeekFromCurrent) {
        base = static_cast<std::int64_t>(position_);
    } else if (origin == fromEnd) {
        base = static_cast<std::int64_t>(size_);
    } else if (origin != kaSeekFromStart) {
        return -1;
    }
    std::int64_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    position_ = static_cast<std::uint64_t>(target);
    return 0;
}

void ImageStream::guardBuffer(const std::uint8_t* start, std::size_t capacity) {
    guardStart_ = start;
    guardCapacity_ = capacity;
    refusedCount_ = 0;
}

bool ImageStream::overrunsGuard(const void* buffer, std::uint32_t count) const {
    if (guardStart_ == nullptr) {
        return false;
    }
    auto address = reinterpret_cast<std::uintptr_t>(buffer);
    auto start = reinterpret_cast<std::uintptr_t>(guardStart_);
    if (address < start || address - start >= guardCapacity_) {
        return false;
    }
    return count > guardCapacity_ - (address - start);
}

}  // namespace kaspot
