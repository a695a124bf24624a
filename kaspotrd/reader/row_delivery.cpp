// Row delivery: one-band rows as stored, three-band rows as red-green-blue triplets.
#include "kaspotrd/reader/geospot_reader.h"

namespace kaspotrd {

namespace {
constexpr std::int32_t fromStart = 0;
constexpr std::int32_t fromCurrent = 1;
}  // namespace

std::int32_t GeoSpotReader::readRow(std::int32_t row, std::uint8_t* buffer) {
    if (!opened) {
        return 0;
    }
    if (row == 0) {
        stream->seek(description.skipBytes, fromStart);
    }
    return layout.bandCount == 1 ? readOneBandRow(buffer) : readThreeBandRow(buffer);
}

std::int32_t GeoSpotReader::readOneBandRow(std::uint8_t* buffer) {
    if (layout.recordSkip != 0) {
        stream->seek(layout.recordSkip, fromCurrent);
    }
    return stream->read(buffer, layout.recordBytes) == layout.recordBytes ? 1 : 0;
}

std::int32_t GeoSpotReader::readThreeBandRow(std::uint8_t* buffer) {
    for (std::uint8_t* band : readOrder) {
        if (layout.recordSkip != 0) {
            stream->seek(layout.recordSkip, fromCurrent);
        }
        if (stream->read(band, layout.recordBytes) != layout.recordBytes) {
            return 0;
        }
    }
    if (layout.rowRemainder != 0) {
        stream->seek(layout.rowRemainder, fromCurrent);
    }
    const std::uint8_t* red = bandBuffers[0].data();
    const std::uint8_t* green = bandBuffers[1].data();
    const std::uint8_t* blue = bandBuffers[2].data();
    for (std::uint32_t column = 0; column < layout.columns; ++column) {
        buffer[3 * static_cast<std::size_t>(column)] = red[column];
        buffer[3 * static_cast<std::size_t>(column) + 1] = green[column];
        buffer[3 * static_cast<std::size_t>(column) + 2] = blue[column];
    }
    return 1;
}

}  // namespace kaspotrd
