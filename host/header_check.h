// What the header says that the module's interface does not carry and every host must check before it shows an
// image: how the samples lie (LAYOUT) and how they are encoded (PIXELTYPE). The module delivers every file as
// band-interleaved by line with integer samples; a header that says otherwise describes another picture. And
// what the module makes of the header's rows: the bytes it delivers for each, or why its reader's open refuses.
#ifndef KASPOTRD_HOST_HEADER_CHECK_H
#define KASPOTRD_HOST_HEADER_CHECK_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kaspotrd::host {

// Empty when the header text (zero-terminated, textLength bytes before the zero) describes samples the module
// delivers as they are: no LAYOUT or LAYOUT BIL, and a PIXELTYPE other than FLOAT. Otherwise the reason, which
// names the key and its value.
std::string encodingRefusal(const char* text, std::int32_t textLength);

// The text of the side file at path followed by a zero; empty, with the reason in error (naming the file as
// what, "colour file"), when it is no regular file, cannot be read or is longer than the side-file bound
// (kaspotrd_rules/side_files.h). Opened without waiting on a pipe or a device.
std::optional<std::vector<char>> readSideFileText(const std::string& path, const std::string& what, std::string& error);

// The text of the header at path followed by a zero; empty, with the reason in error, when it is no regular
// file, cannot be read or is longer than the side-file bound (kaspotrd_rules/side_files.h). Opened without waiting on a
// pipe or a device.
std::optional<std::vector<char>> readHeaderText(const std::string& path, std::string& error);

// Whether the band rows a three-band header describes (NCOLS x NBITS / 8 bytes, NBITS 8 when not given) fit in
// a file of fileSize bytes. Identification compares lengths in 32 bits, so a header whose length wraps around
// matches a tiny file, and the reader's open then reserves three band buffers of NCOLS bytes each: a host asks
// this before the open. True for any other header, and for one that cannot be read: the module judges those.
bool threeBandRowsFit(const char* text, std::int32_t textLength, std::uint64_t fileSize);

// The bytes the module delivers for each row of the image the header text describes, by its row plan: a
// one-band row less its record skip (TOTALROWBYTES - RECORDSKIPBYTES), or three bytes a column of three bands;
// empty when the header gives no NCOLS or NROWS or the module cannot deliver its rows.
std::optional<std::uint32_t> deliveredRowBytes(const char* text, std::int32_t textLength);

// The length of the image file the header text describes, as identification compares it, with its sum:
// "NROWS 100 x TOTALROWBYTES 300 + SKIPBYTES 0 make 30000 bytes" (TOTALROWBYTES as the header gives it or as it
// follows from NCOLS, NBITS and NBANDS), marked when it wraps around 2^32; "NCOLS or NROWS is missing" without them.
std::string describedLength(const char* text, std::int32_t textLength);

// Why the reader's open refuses the image the header text describes, naming the keys: NCOLS or NROWS missing,
// rows the module cannot deliver (a band count other than 1 and 3, row sizes that leave a negative count, a
// three-band row longer than any row may be), or three bands in an order BAND_RGB names that it does not know.
// Empty when nothing the header says is refused.
std::string openRefusal(const char* text, std::int32_t textLength);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_HEADER_CHECK_H
