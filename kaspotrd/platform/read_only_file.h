// A regular file opened for reading only: move-only, closed when destroyed.
#ifndef KASPOTRD_PLATFORM_READ_ONLY_FILE_H
#define KASPOTRD_PLATFORM_READ_ONLY_FILE_H

#include <cstdint>
#include <string>
#include <utility>

#include "platform/os_calls.h"

namespace kaspotrd::platform {

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile() { close(); }
    ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(std::exchange(other.handle_, invalidHandle)) {}
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens an existing regular file; a file that does not open gives a closed object, never an exception.
    static ReadOnlyFile open(const std::string& path);

    bool isOpen() const { return handle_ != invalidHandle; }
    NativeHandle handle() const { return handle_; }

    // The file's length in bytes. Throws FileError when the system cannot tell.
    std::uint64_t length() const;

private:
    explicit ReadOnlyFile(NativeHandle handle) : handle_(handle) {}
    void close() noexcept;

    NativeHandle handle_ = invalidHandle;
};

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_READ_ONLY_FILE_H
