// What the header says that the module's interface does not carry and every host must check before it shows an
// image: how the samples lie (LAYOUT) and how they are encoded (PIXELTYPE). The module delivers every file as
// band-interleaved by line with integer samples; a header that says otherwise describes another picture.
#ifndef KASPOTRD_HOST_HEADER_CHECK_H
#define KASPOTRD_HOST_HEADER_CHECK_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/opened_image.h"

namespace kaspotrd::host {

// Empty when the header text (zero-terminated, textLength bytes before the zero) describes samples the module
// delivers as they are: no LAYOUT or LAYOUT BIL, and a PIXELTYPE other than FLOAT. Otherwise the reason, which
// names the key and its value.
std::string encodingRefusal(const char* text, std::int32_t textLength);

// The text of the header at path followed by a zero; empty, with the reason in error, when it is no regular
// file, cannot be read or is longer than the side-file bound (kaspotrd_rules/side_files.h). Opened without waiting on a
// pipe or a device.
std::optional<std::vector<char>> readHeaderText(const std::string& path, std::string& error);

// Whether the band rows a three-band header describes (NCOLS x NBITS / 8 bytes, NBITS 8 when not given) fit in
// a file of fileSize bytes. Identification compares lengths in 32 bits, so a header whose length wraps around
// matches a tiny file, and the reader's open then reserves three band buffers of NCOLS bytes each: a host asks
// this before the open. True for any other header, and for one that cannot be read: the module judges those.
bool threeBandRowsFit(const char* text, std::int32_t textLength, std::uint64_t fileSize);

// encodingRefusal for the header beside an image the module recognised, as its reader's open found it, or the
// reason it could not be read.
std::string headerRefusal(const OpenedImage& image);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_HEADER_CHECK_H
