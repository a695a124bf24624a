// Row delivery: one-band rows as stored, three-band rows as red-green-blue triplets.
#include "reader/geospot_reader.h"
#include "reader/interleave.h"

namespace kaspotrd {

std::int32_t GeoSpotReader::readRow(std::int32_t row, std::uint8_t* buffer) {
    if (!opened_) {
        return 0;
    }
    // Only row 0 positions the stream absolutely. Later rows continue where the previous one
    // ended, so rows must be asked for in order, starting at 0.
    if (row == 0) {
        stream_->seek(description_.skipBytes, kaSeekFromStart);
    }
    const bool delivered = layout_.bandCount == 1 ? readOneBandRow(buffer) : readThreeBandRow(buffer);
    return delivered ? 1 : 0;
}

bool GeoSpotReader::readOneBandRow(std::uint8_t* buffer) {
    if (layout_.recordSkip != 0) {
        stream_->seek(layout_.recordSkip, kaSeekFromCurrent);
    }
    return stream_->read(buffer, layout_.recordBytes) == layout_.recordBytes;
}

bool GeoSpotReader::readThreeBandRow(std::uint8_t* buffer) {
    for (std::uint8_t* band : readOrder_) {
        if (layout_.recordSkip != 0) {
            stream_->seek(layout_.recordSkip, kaSeekFromCurrent);
        }
        // A short read ends the row before anything is written to the caller's buffer.
        if (stream_->read(band, layout_.recordBytes) != layout_.recordBytes) {
            return false;
        }
    }
    // Moves past what follows the third record, so the next row starts at its own first record.
    if (layout_.rowRemainder != 0) {
        stream_->seek(layout_.rowRemainder, kaSeekFromCurrent);
    }
    // The caller's buffer must hold 3 × columns bytes.
    bestInterleave()(bandBuffers_[0].data(), bandBuffers_[1].data(), bandBuffers_[2].data(), buffer, layout_.columns);
    return true;
}

}  // namespace kaspotrd
