// Loading a small side file whole through a read-only mapping, copied once so that it ends with a zero byte.
#include "platform/text_file.h"

#include <cstring>
#include <utility>

namespace kaspotrd {

LoadedText loadTextFile(const std::string& path) { return loadOpenedTextFile(platform::ReadOnlyFile::open(path)); }

LoadedText loadOpenedTextFile(platform::ReadOnlyFile file) {
    if (!file.isOpen()) {
        return LoadedText(LoadStatus::notOpened);
    }
    std::uint64_t length = file.length();
    if (length > maxTextFileLength) {
        return LoadedText(LoadStatus::refused);
    }
    platform::FileMapping mapping = platform::FileMapping::create(file, length);
    if (!mapping.isMapped()) {
        return LoadedText(LoadStatus::refused);
    }
    platform::MappedView view = platform::MappedView::map(mapping);
    if (!view.isMapped()) {
        return LoadedText(LoadStatus::refused);
    }
    platform::ByteBuffer copy(static_cast<std::size_t>(length) + 1);  // zeroed, so the last byte ends the text
    std::memcpy(copy.data(), view.data(), static_cast<std::size_t>(length));

    LoadedText loaded(LoadStatus::loaded);
    loaded.file_ = std::move(file);
    loaded.copy_ = std::move(copy);
    loaded.mapping_ = std::move(mapping);
    loaded.view_ = std::move(view);
    loaded.length_ = static_cast<std::int32_t>(length);
    return loaded;
}

}  // namespace kaspotrd
