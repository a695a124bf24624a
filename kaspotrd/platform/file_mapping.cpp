// A read-only mapping of a whole open file, and a read-only view of it.
#include "platform/file_mapping.h"

#include <utility>

namespace kaspotrd::platform {

// Maps an open file in two steps: FileMapping::create obtains a system handle for a given length,
// and MappedView::map turns it into a view of that same length. A step that fails answers an
// unmapped object, so callers test isMapped. Moving empties the source, which keeps each handle or
// view from being released twice.
FileMapping::FileMapping(FileMapping&& other) noexcept
    : handle_(std::exchange(other.handle_, invalidHandle)), length_(std::exchange(other.length_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    // Without this test, self-assignment would close the handle and leave the object empty.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, invalidHandle);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

FileMapping FileMapping::create(const ReadOnlyFile& file, std::uint64_t length) {
    FileMapping mapping;
    // A zero length never reaches os::createMapping; an empty file therefore looks the same to the
    // caller as a failed mapping.
    if (file.isOpen() && length != 0) {
        mapping.handle_ = os::createMapping(file.handle(), length);
        if (mapping.isMapped()) {
            mapping.length_ = length;
        }
    }
    return mapping;
}

void FileMapping::close() noexcept {
    if (isMapped()) {
        os::closeMapping(handle_);
        handle_ = invalidHandle;
        length_ = 0;
    }
}

MappedView::MappedView(MappedView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedView MappedView::map(const FileMapping& mapping) {
    MappedView view;
    if (mapping.isMapped()) {
        view.data_ = os::mapView(mapping.handle(), mapping.length());
        if (view.isMapped()) {
            view.size_ = mapping.length();
        }
    }
    return view;
}

void MappedView::unmap() noexcept {
    if (isMapped()) {
        // The system call needs both address and size, so they are reset only afterwards.
        os::unmapView(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace kaspotrd::platform
