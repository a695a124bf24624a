// The hosts' stream over one image file.
#include "host/image_stream.h"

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

}  // namespace kaspotrd::host
