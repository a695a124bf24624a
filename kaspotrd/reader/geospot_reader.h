// The module's reader for one GeoSPOT image: open, attribute queries, row delivery and the relayed operations.
#ifndef KASPOTRD_READER_GEOSPOT_READER_H
#define KASPOTRD_READER_GEOSPOT_READER_H

#include <array>
#include <cstdint>
#include <string>

#include "kaspotrd/front/interfaces.h"
#include "kaspotrd/header/raster_description.h"
#include "kaspotrd/platform/byte_buffer.h"
#include "kaspotrd/reader/row_layout.h"

namespace kaspotrd {

class GeoSpotReader final : public KaFileReader {
public:
    // Borrows stream (not called, not tested) and copies the header path and the description.
    GeoSpotReader(KaFileStream* stream, const std::string& headerPath, const RasterDescription& description);

    // 1 when the stream opened, the header loaded and the image can be delivered; 0 otherwise.
    std::int32_t open(KaWord mode) override;
    KaWord passA(KaWord first, KaWord second) override;
    std::int32_t passB() override;
    void passC() override;
    // 1 when the row was delivered; 0 when the stream gave fewer bytes or the latest open did not succeed.
    std::int32_t readRow(std::int32_t row, std::uint8_t* buffer) override;
    // 1 and one word in *out for the nine tags the reader knows; 0 and *out untouched for any other.
    std::int32_t getTag(std::uint32_t tag, KaWord* out) override;

    const RasterDescription& currentDescription() const { return description; }

private:
    // 1 when the colour table is settled (from a file or the grey ramp), 0 when memory ran out.
    std::int32_t loadColorTable();
    void prepareBandBuffers(std::uint32_t bufferSize);
    bool setReadOrder();
    void computeResolution(const char* text, std::int32_t textLength);
    std::int32_t readOneBandRow(std::uint8_t* buffer);
    std::int32_t readThreeBandRow(std::uint8_t* buffer);

    KaFileStream* stream;
    std::string headerPath;
    RasterDescription description;
    std::array<platform::ByteBuffer, 3> bandBuffers;
    std::array<std::uint8_t*, 3> readOrder{};  // the buffer for the first, second and third band record
    RowLayout layout;                          // valid while opened
    bool opened = false;                       // the latest open answered 1
};

}  // namespace kaspotrd

#endif  // KASPOTRD_READER_GEOSPOT_READER_H
