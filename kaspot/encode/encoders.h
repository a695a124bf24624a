// Encoders that take an image row by row and write it as PNG, TIFF or binary Netpbm.
#ifndef KASPOT_ENCODE_ENCODERS_H
#define KASPOT_ENCODE_ENCODERS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "encode/geo_tags.h"
#include "encode/output_format.h"
#include "host/palette.h"

namespace kaspot {

using Palette = kaspotrd::host::Palette;

// What an encoder needs to know before the first row.
struct RasterShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bands = 1;  // 1: rows of palette indices; 3: rows of red-green-blue triplets
    Palette palette{};        // one band: the colour of each index
    // One band whose colours are the grey ramp: PNG and TIFF store grey levels, which their row filters and
    // predictor can work on, rather than indices into a table.
    bool grey = false;
    // 2 for one band of 16-bit samples, handed over big-endian: grey levels in PNG and PGM, values in TIFF.
    std::uint32_t sampleBytes = 1;
    bool signedSamples = false;  // samples in two's complement: TIFF's SampleFormat 2 (PNG and PGM have none)
    std::optional<float> xResolution;
    std::optional<float> yResolution;
    std::uint32_t resolutionUnit = 1;  // TIFF ResolutionUnit
    GeoTags geo;                       // TIFF's GeoTIFF and no-data tags, PNG's transparent value
};

// The bytes of one row of shape as the encoders take it.
inline std::size_t rowBytesOf(const RasterShape& shape) {
    return std::size_t{shape.width} * shape.bands * shape.sampleBytes;
}

// The compression levels of PNG and Deflate TIFF, as zlib's.
inline constexpr int fastestLevel = 1;
inline constexpr int smallestLevel = 9;
inline constexpr int defaultLevel = 6;

// How PNG and Deflate TIFF are compressed. The rows are cut into pieces by the image's shape alone, so the
// output is the same bytes whatever the number of threads.
struct Compression {
    unsigned threads = 1;      // threads compressing pieces at once; 1 compresses on the calling thread
    int level = defaultLevel;  // fastestLevel to smallestLevel
    bool tiffDeflate = true;
};

class RowEncoder {
public:
    virtual ~RowEncoder() = default;
    // One row of rowBytesOf(shape) bytes: width samples for one band, 3 × width for three. Throws
    // ExitError(exitOutputFailed).
    virtual void writeRow(const std::uint8_t* row) = 0;
    // The place of the next row in the encoder's own output, for a row that goes out as it comes: the caller
    // puts the row there (rowBytesOf(shape) bytes) and calls rowPlaced() in place of
    // writeRow(), which spares a copy. Null when the encoder changes rows before writing them.
    virtual std::uint8_t* nextRowPlace() { return nullptr; }
    // The row is at nextRowPlace(). Throws ExitError(exitOutputFailed).
    virtual void rowPlaced() {}
    // Completes the file after the last row. Throws ExitError(exitOutputFailed).
    virtual void finish() = 0;
};

// An encoder writing to file, which stays open and owned by the caller; name is used in messages.
std::unique_ptr<RowEncoder> makePngEncoder(std::FILE* file, const std::string& name, const RasterShape& shape,
                                           const Compression& compression);
// TIFF strips are Deflate-compressed unless compression.tiffDeflate is false.
std::unique_ptr<RowEncoder> makeTiffEncoder(std::FILE* file, const std::string& name, const RasterShape& shape,
                                            const Compression& compression);
// Three bands as they are, one band with the palette applied.
std::unique_ptr<RowEncoder> makePpmEncoder(std::FILE* file, const std::string& name, const RasterShape& shape);
// One band only: the stored sample values, the palette not applied; maxval 65535 for 16-bit samples.
std::unique_ptr<RowEncoder> makePgmEncoder(std::FILE* file, const std::string& name, const RasterShape& shape);

}  // namespace kaspot

#endif  // KASPOT_ENCODE_ENCODERS_H
