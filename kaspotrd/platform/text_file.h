// Loading a small side file (".hdr", ".clr", ".pal") whole, as one zero-terminated text.
#ifndef KASPOTRD_HEADER_TEXT_FILE_H
#define KASPOTRD_HEADER_TEXT_FILE_H

#include <cstdint>
#include <string>

#include "kaspotrd_rules/side_files.h"
#include "platform/byte_buffer.h"
#include "platform/read_only_file.h"

namespace kaspotrd {

enum class LoadStatus {
    loaded,     // the text is held
    notOpened,  // the file does not exist, cannot be read, or is not a regular file
    refused,    // the file is empty, longer than rules::maxSideFileBytes, or cannot be mapped (Windows)
};

// A loaded side file: while held, the file stays open. Released in the order copy, file.
class LoadedText {
public:
    LoadedText() = default;
    explicit LoadedText(LoadStatus status) : status_(status) {}

    LoadStatus status() const { return status_; }
    bool isLoaded() const { return status_ == LoadStatus::loaded; }
    // The file's bytes followed by one zero byte; null unless loaded. A file that shrank while it was read gives
    // the bytes read before its end, a prefix of what it held.
    const char* text() const { return reinterpret_cast<const char*>(copy_.data()); }
    // The file's length without the added zero; 0 unless loaded.
    std::int32_t length() const { return length_; }

private:
    friend LoadedText loadOpenedTextFile(platform::ReadOnlyFile file);

    LoadStatus status_ = LoadStatus::notOpened;
    platform::ReadOnlyFile file_;
    platform::ByteBuffer copy_;
    std::int32_t length_ = 0;
};

// Loads the file at path. A file that does not open is a status, not an exception; FileError from the length
// query or a failed read and std::bad_alloc from the copy pass to the caller, after everything opened here is
// released.
LoadedText loadTextFile(const std::string& path);

// The same for a file that is already open (closed or not): steps after the open.
LoadedText loadOpenedTextFile(platform::ReadOnlyFile file);

}  // namespace kaspotrd

#endif  // KASPOTRD_HEADER_TEXT_FILE_H
