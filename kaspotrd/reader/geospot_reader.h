// The module's reader for one GeoSPOT image: open, attribute queries, row delivery and the relayed operations.
#ifndef KASPOTRD_READER_GEOSPOT_READER_H
#define KASPOTRD_READER_GEOSPOT_READER_H

#include <array>
#include <cstdint>
#include <string>

#include <kaspotrd80/interfaces.h>
#include "header/raster_description.h"
#include "kaspotrd_rules/row_plan.h"
#include "platform/byte_buffer.h"

namespace kaspotrd {

// Why the latest open answered 0; the interface does not carry it, tests and a debugger read it.
enum class OpenRefusal {
    none,              // the latest open succeeded, or none was made
    streamRefused,     // the stream's open answered 0
    headerNotLoaded,   // the header did not open, was empty, too long or could not be mapped
    layoutRefused,     // the band count or a size of the layout cannot be delivered
    unknownBandOrder,  // three bands whose BAND_RGB is none of 1, 3, 123 and 321
    fileError,         // a side file failed while it was read
    outOfMemory,       // memory ran out for the band buffers, the header or the colour table
};

class GeoSpotReader final : public KaFileReader {
public:
    // Borrows stream (not called, not tested) and copies the header path and the description.
    GeoSpotReader(KaFileStream* stream, const std::string& headerPath, const RasterDescription& description);

    KA_DESTROY_ENTRY  // position 1, where the layout is spelt out by hand

    // 1 when the stream opened, the header loaded and the image can be delivered; 0 otherwise.
    std::int32_t open(KaWord mode) override;
    KaWord passA(KaWord first, KaWord second) override;
    std::int32_t passB() override;
    void passC() override;
    // 1 when the row was delivered; 0 when the stream gave fewer bytes or the latest open did not succeed.
    std::int32_t readRow(std::int32_t row, std::uint8_t* buffer) override;
    // 1 and one word in *out for the nine tags the reader knows; 0 and *out untouched for any other.
    std::int32_t getTag(std::uint32_t tag, KaWord* out) override;

    const RasterDescription& currentDescription() const { return description_; }
    OpenRefusal lastOpenRefusal() const { return refusal_; }

private:
    OpenRefusal openOnce(KaWord mode);
    // False when memory ran out; else the colour table is settled, from a file or as the grey ramp.
    bool loadColorTable();
    void prepareBandBuffers(std::uint32_t bufferSize);
    bool setReadOrder();
    void computeResolution(const char* text, std::int32_t textLength);
    bool readOneBandRow(std::uint8_t* buffer);
    bool readThreeBandRow(std::uint8_t* buffer);

    KaFileStream* stream_;
    std::string headerPath_;
    RasterDescription description_;
    std::array<platform::ByteBuffer, 3> bandBuffers_;
    std::array<std::uint8_t*, 3> readOrder_{};  // the buffer for the first, second and third band record
    rules::RowLayout layout_;                   // valid while opened
    bool opened_ = false;                       // the latest open answered 1
    OpenRefusal refusal_ = OpenRefusal::none;
};

}  // namespace kaspotrd

#endif  // KASPOTRD_READER_GEOSPOT_READER_H
