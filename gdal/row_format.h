// What the driver makes of the module's rows: the sample type GDAL sees, the bytes a row takes in the file and
// in the driver's buffer, and how one band's samples are taken out of a delivered row.
#ifndef KASPOTRD_GDAL_ROW_FORMAT_H
#define KASPOTRD_GDAL_ROW_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "header_keys.h"
#include "host/opened_image.h"

namespace kaspotrd::gdal {

enum class SampleType {
    byte,    // 8 bits, or 1, 2 or 4 bits unpacked to one byte each
    uint16,  // 16 bits
    int16,   // 16 bits, PIXELTYPE SIGNEDINT
};

struct RowFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bandCount = 0;  // 1 or 3
    std::uint32_t bits = 8;       // per sample as stored: 1, 2, 4, 8 or 16
    SampleType sampleType = SampleType::byte;
    bool bigEndian = true;             // 16-bit samples
    std::uint64_t firstRowOffset = 0;  // SKIPBYTES
    std::uint64_t rowStride = 0;       // TOTALROWBYTES
    std::size_t deliveredBytes = 0;    // what the module writes for one row

    std::uint64_t rowOffset(std::uint32_t row) const { return firstRowOffset + row * rowStride; }
    std::uint64_t fileSize() const { return firstRowOffset + std::uint64_t{height} * rowStride; }
};

// The format for an image the module opened, with the tags it answered and the rows it delivers, whose header gave
// keys; empty, with the reason in why, when the driver cannot show it rightly: tags missing, a band count other than
// 1 or 3, a sample size it does not know, rows too short for their samples, or tags and header that disagree.
std::optional<RowFormat> planRowFormat(const host::OpenedImage& image, const HeaderKeys& keys, std::string& why);

// Band band's samples (0 for a one-band image; 0 red, 1 green, 2 blue) of a delivered row, one GDAL sample each
// (a byte, or a 16-bit integer in the host's order) into out, which holds width of them.
void extractBand(const RowFormat& format, const std::uint8_t* row, std::uint32_t band, void* out);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_ROW_FORMAT_H
