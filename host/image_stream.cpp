// The hosts' stream over one image file.
#include "host/image_stream.h"

namespace kaspotrd::host {

namespace {
// The module seeks only from the start and from the current position; the hosts' stream also knows the end.
constexpr std::int32_t fromEnd = 2;
}  // namespace

std::unique_ptr<ImageStream> ImageStream::openFile(const std::string& path, Failure& failure) {
    std::string error;
    system::NativeFile file = system::openForReading(path, error);
    if (file == system::noFile) {
        failure = {Status::imageUnreadable, "cannot open image " + path + ": " + error};
        return nullptr;
    }
    std::optional<std::uint64_t> regularSize = system::regularFileSize(file);
    if (!regularSize) {
        system::closeFile(file);
        failure = {Status::imageUnreadable, "image " + path + " is not a regular file"};
        return nullptr;
    }
    return std::unique_ptr<ImageStream>(new ImageStream(path, file, *regularSize));
}

ImageStream::ImageStream(std::string path, system::NativeFile file, std::uint64_t size)
    : path_(std::move(path)), file_(file), size_(size) {}

ImageStream::~ImageStream() { system::closeFile(file_); }

// The file is open from construction on; the mode (the hosts pass 0, reading) asks for nothing more.
std::int32_t ImageStream::open(KaWord /*mode*/) { return file_ != system::noFile ? 1 : 0; }

std::uint32_t ImageStream::read(void* buffer, std::uint32_t count) {
    if (overrunsGuard(buffer, count)) {
        refusedCount_ = count;
        return 0;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count && position_ < size_) {
        std::int64_t got = system::readAt(file_, bytes + done, count - done, position_);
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

}  // namespace kaspotrd::host
