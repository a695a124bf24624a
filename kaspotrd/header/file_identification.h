// Recognising a GeoSPOT image by its ".hdr" header: the length the header implies against the stream's length.
#ifndef KASPOTRD_HEADER_FILE_IDENTIFICATION_H
#define KASPOTRD_HEADER_FILE_IDENTIFICATION_H

#include <cstdint>
#include <string>

#include "kaspotrd/front/interfaces.h"
#include "kaspotrd/header/raster_description.h"

namespace kaspotrd {

// The answers of identify.
inline constexpr std::int32_t recognised = 2;
inline constexpr std::int32_t notRecognised = 0;

// Composes the header path from the stream's path into headerPath, then checks the header. Answers 2 or 0.
// Writes headerPath (left as it was when memory runs out composing it) and the eight layout fields of
// description as far as the check gets.
std::int32_t identifyByFile(KaFileStream& stream, std::string& headerPath, RasterDescription& description);

// 1 when the header at headerPath describes a file of the stream's length, else 0. Writes the layout fields of
// description in header order as far as it gets. File errors and memory exhaustion answer 0; every other
// exception passes on.
std::int32_t checkHeaderFile(const std::string& headerPath, KaFileStream& stream, RasterDescription& description);

}  // namespace kaspotrd

#endif  // KASPOTRD_HEADER_FILE_IDENTIFICATION_H
