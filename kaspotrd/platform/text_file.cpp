// Loading a small side file whole, copied once so that it ends with a zero byte: read on POSIX systems, where a
// file may shrink under a mapping and fault the copy; through a read-only mapping on Windows, where it cannot.
#include "platform/text_file.h"

#include <cstring>
#include <utility>

#include "platform/file_error.h"
#ifdef _WIN32
#include "platform/file_mapping.h"
#endif

namespace kaspotrd {

namespace {

#ifdef _WIN32
// The first length bytes of file, copied from a view of it; false when it cannot be mapped.
bool copyFileStart(const platform::ReadOnlyFile& file, platform::ByteBuffer& copy, std::uint64_t& length) {
    platform::FileMapping mapping = platform::FileMapping::create(file, length);
    if (!mapping.isMapped()) {
        return false;
    }
    platform::MappedView view = platform::MappedView::map(mapping);
    if (!view.isMapped()) {
        return false;
    }
    std::memcpy(copy.data(), view.data(), static_cast<std::size_t>(length));
    return true;
}
#else
// Up to length bytes of file, read; length becomes what was read, as the file may have shrunk since it was
// measured: a prefix of it, or nothing. A failed read is a file error.
bool copyFileStart(const platform::ReadOnlyFile& file, platform::ByteBuffer& copy, std::uint64_t& length) {
    std::size_t got = 0;
    if (!platform::os::readFromStart(file.handle(), copy.data(), static_cast<std::size_t>(length), got)) {
        throw platform::FileError("cannot read an open file");
    }
    length = got;
    return got != 0;
}
#endif

}  // namespace

LoadedText loadTextFile(const std::string& path) { return loadOpenedTextFile(platform::ReadOnlyFile::open(path)); }

LoadedText loadOpenedTextFile(platform::ReadOnlyFile file) {
    if (!file.isOpen()) {
        return LoadedText(LoadStatus::notOpened);
    }
    std::uint64_t length = file.length();
    if (length == 0 || length > rules::maxSideFileBytes) {
        return LoadedText(LoadStatus::refused);
    }
    platform::ByteBuffer copy(static_cast<std::size_t>(length) + 1);  // zeroed, so the byte after the text ends it
    if (!copyFileStart(file, copy, length)) {
        return LoadedText(LoadStatus::refused);
    }

    LoadedText loaded(LoadStatus::loaded);
    loaded.file_ = std::move(file);
    loaded.copy_ = std::move(copy);
    loaded.length_ = static_cast<std::int32_t>(length);
    return loaded;
}

}  // namespace kaspotrd
