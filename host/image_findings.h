// What in an image's files could make a reader show it wrongly, found before anyone opens it: one finding for
// each thing, with how grave it is. The header and side files are read as the module and GDAL's own reader of
// this header family read them (the rules library); the image file only for its first bytes and, where a ".stx"
// gives a range, for its samples, a piece at a time.
#ifndef KASPOTRD_HOST_IMAGE_FINDINGS_H
#define KASPOTRD_HOST_IMAGE_FINDINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_status.h"

namespace kaspotrd::host {

enum class Severity {
    note,     // how a reader takes something that is easily mistaken
    warning,  // a reader shows the image otherwise than its maker meant, or readers differ
    error,    // the module does not show the image at all
};

const char* severityName(Severity severity);

struct Finding {
    Severity severity = Severity::note;
    std::string code;     // a short stable name, e.g. "size-mismatch"
    std::string message;  // one line
};

// What the header text (textLength bytes, zero bytes included, a zero after them) says that readers could
// misread, for an image file of fileSize bytes: its size against the layout, keys no reader uses or misspelled,
// keys given twice, a zero byte or a line GDAL's reader stops at, signed samples without PIXELTYPE, and how its
// origin reads.
std::vector<Finding> headerFindings(const char* text, std::int32_t textLength, std::uint64_t fileSize);

// What the first bytes of an image file make of it for GDAL: the format another driver takes them for ("JPEG"),
// or empty.
std::string foreignSignature(const std::uint8_t* bytes, std::size_t count);

// Every finding of the image at imagePath: the header's, the side files' (letter case, colour file, ".stx") and
// the first bytes'. False with the failure (Status::imageUnreadable for an image that is no readable regular
// file, Status::notRecognised for a missing or unreadable header) when there is nothing to check.
bool checkImage(const std::string& imagePath, std::vector<Finding>& findings, Failure& failure);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_IMAGE_FINDINGS_H
