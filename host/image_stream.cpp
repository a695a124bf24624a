// The hosts' stream over one image file.
#include "host/image_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace kaspotrd::host {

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
    : HostStream(size), path_(std::move(path)), file_(file) {}

ImageStream::~ImageStream() { system::closeFile(file_); }

// The file is open from construction on; the mode (the hosts pass 0, reading) asks for nothing more.
std::int32_t ImageStream::open(KaWord /*mode*/) { return file_ != system::noFile ? 1 : 0; }

std::uint32_t ImageStream::read(void* buffer, std::uint32_t count) {
    if (refusesRead(buffer, count)) {
        return 0;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    return count < smallReadBytes ? readThroughAhead(bytes, count) : readDirect(bytes, count);
}

std::uint32_t ImageStream::readDirect(std::uint8_t* bytes, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count && position() < size()) {
        std::int64_t got = system::readAt(file_, bytes + done, count - done, position());
        if (got <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(got);
        advance(static_cast<std::uint64_t>(got));
    }
    return done;
}

std::uint32_t ImageStream::readThroughAhead(std::uint8_t* bytes, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count) {
        if ((position() < aheadStart_ || position() >= aheadEnd_) && !fillAhead()) {
            break;
        }
        std::uint64_t available = aheadEnd_ - position();
        std::uint32_t part = static_cast<std::uint32_t>(std::min<std::uint64_t>(available, count - done));
        std::memcpy(bytes + done, ahead_.get() + (position() - aheadStart_), part);
        done += part;
        advance(part);
    }
    return done;
}

// The copy into the read ahead goes from page to page: a copy whose stores run a little ahead of its loads
// within a page waits on them (4 KiB aliasing) and takes several times as long.
bool ImageStream::fillAhead() {
    aheadStart_ = aheadEnd_ = 0;
    if (position() >= size()) {
        return false;
    }
    if (!ahead_) {
        // Out of memory, the read falls short like any other: the module's row fails, with no exception through it.
        ahead_.reset(new (std::align_val_t{pageBytes}, std::nothrow) std::uint8_t[aheadBytes]);
        if (!ahead_) {
            return false;
        }
    }
    std::uint64_t start = position() / pageBytes * pageBytes;
    auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(aheadBytes, size() - start));
    std::int64_t got = system::readAt(file_, ahead_.get(), wanted, start);
    if (got <= static_cast<std::int64_t>(position() - start)) {
        return false;
    }
    aheadStart_ = start;
    aheadEnd_ = start + static_cast<std::uint64_t>(got);
    return true;
}

void ImageStream::PageAlignedDelete::operator()(std::uint8_t* bytes) const {
    ::operator delete[](bytes, std::align_val_t{pageBytes});
}

}  // namespace kaspotrd::host
