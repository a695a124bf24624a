// Row delivery: one-band rows as stored, three-band rows as red-green-blue triplets.
#include "reader/geospot_reader.h"
#include "reader/interleave.h"

namespace kaspotrd {

std::int32_t GeoSpotReader::readRow(std::int32_t row, std::uint8_t* buffer) {
    if (!opened) {
        return 0;
    }
    if (row == 0) {
        stream->seek(description.skipBytes, kaSeekFromStart);
    }
    const bool delivered = layout.bandCount == 1 ? readOneBandRow(buffer) : readThreeBandRow(buffer);
    return delivered ? 1 : 0;
}

bool GeoSpotReader::readOneBandRow(std::uint8_t* buffer) {
    if (layout.recordSkip != 0) {
        stream->seek(layout.recordSkip, kaSeekFromCurrent);
    }
    return stream->read(buffer, layout.recordBytes) == layout.recordBytes;
}

bool GeoSpotReader::readThreeBandRow(std::uint8_t* buffer) {
    for (std::uint8_t* band : readOrder) {
        if (layout.recordSkip != 0) {
            stream->seek(layout.recordSkip, kaSeekFromCurrent);
        }
        if (stream->read(band, layout.recordBytes) != layout.recordBytes) {
            return false;
        }
    }
    if (layout.rowRemainder != 0) {
        stream->seek(layout.rowRemainder, kaSeekFromCurrent);
    }
    bestInterleave()(bandBuffers[0].data(), bandBuffers[1].data(), bandBuffers[2].data(), buffer, layout.columns);
    return true;
}

}  // namespace kaspotrd
