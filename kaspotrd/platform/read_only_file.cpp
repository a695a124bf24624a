// A regular file opened for reading only.
#include "platform/read_only_file.h"

#include "platform/file_error.h"

namespace kaspotrd::platform {

// Hands one owned handle from object to object and closes it once: assignment closes its own
// handle before taking the other's, and close() resets to invalidHandle, so closing again does
// nothing.
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, invalidHandle);
    }
    return *this;
}

ReadOnlyFile ReadOnlyFile::open(const std::string& path) { return ReadOnlyFile(os::openForReading(path.c_str())); }

std::uint64_t ReadOnlyFile::length() const {
    std::uint64_t bytes = 0;
    // A closed object throws too, so an answer of 0 means an empty file.
    if (!isOpen() || !os::queryLength(handle_, bytes)) {
        throw FileError("cannot query the length of an open file");
    }
    return bytes;
}

void ReadOnlyFile::close() noexcept {
    if (isOpen()) {
        os::closeFile(handle_);
        handle_ = invalidHandle;
    }
}

}  // namespace kaspotrd::platform
