// Reading back what kaspot wrote, with libpng, libtiff and a plain Netpbm parser, into one form to compare.
#ifndef KASPOT_TESTS_DECODERS_H
#define KASPOT_TESTS_DECODERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace kaspot::testing {

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t samples = 0;  // per pixel: 1 (palette index or grey) or 3 (RGB)
    bool grey = false;          // one sample, a grey level (PNG's grey type, TIFF's BlackIsZero)
    bool hasPalette = false;
    std::vector<std::uint16_t> palette;  // red, green, blue per entry, as the file holds them
    std::vector<std::uint8_t> pixels;    // rows one after the other, samples interleaved
    // 16-bit images: every sample's value (TIFF's SampleFormat 2 read as signed), and pixels left empty.
    std::uint32_t bitDepth = 8;
    bool signedSamples = false;
    std::vector<std::int32_t> wideSamples;
    // TIFF only.
    float xResolution = 0;
    float yResolution = 0;
    std::uint16_t resolutionUnit = 0;
    bool hasResolution = false;
    std::uint16_t compression = 0;
    std::uint16_t predictor = 0;
    std::uint32_t rowsPerStrip = 0;
    std::uint32_t strips = 0;
    std::string error;  // set when the file could not be decoded
};

DecodedImage decodePng(const std::string& path);
DecodedImage decodeTiff(const std::string& path);
DecodedImage decodeNetpbm(const std::string& path);

}  // namespace kaspot::testing

#endif  // KASPOT_TESTS_DECODERS_H
