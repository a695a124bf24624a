// A read-only mapping of a whole open file, and a read-only view of all of it; both move-only.
#ifndef KASPOTRD_PLATFORM_FILE_MAPPING_H
#define KASPOTRD_PLATFORM_FILE_MAPPING_H

#include <cstdint>

#include "platform/os_calls.h"
#include "platform/read_only_file.h"

namespace kaspotrd::platform {

class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping() { close(); }
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps the first length bytes of file, its whole length; an empty file or a failure gives no mapping.
    static FileMapping create(const ReadOnlyFile& file, std::uint64_t length);

    bool isMapped() const { return handle_ != invalidHandle; }
    NativeHandle handle() const { return handle_; }
    std::uint64_t length() const { return length_; }

private:
    void close() noexcept;

    NativeHandle handle_ = invalidHandle;
    std::uint64_t length_ = 0;
};

class MappedView {
public:
    MappedView() = default;
    ~MappedView() { unmap(); }
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    // A view of the whole mapping from offset 0; a failure gives no view.
    static MappedView map(const FileMapping& mapping);

    bool isMapped() const { return data_ != nullptr; }
    const char* data() const { return static_cast<const char*>(data_); }
    std::uint64_t size() const { return size_; }

private:
    void unmap() noexcept;

    const void* data_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_FILE_MAPPING_H
