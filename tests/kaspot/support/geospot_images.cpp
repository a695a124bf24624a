// GeoSPOT images for kaspot's tests.
#include "kaspot/support/geospot_images.h"

#include <cstddef>

#include "kaspot/support/kaspot_runner.h"

namespace kaspot::testing {

namespace {

// Distinct values across rows, columns and bands, covering the whole byte range on larger images.
std::uint8_t sample(std::uint32_t row, std::uint32_t column, std::uint32_t band) {
    // The sum wraps modulo 256: row 2, column 3, band 1 gives 74 + 33 + 85 + 6 = 198, while row 7,
    // column 0, band 0 gives 259, stored as 3. It depends on its arguments alone, so expected
    // samples can be computed again in another order.
    return static_cast<std::uint8_t>(row * 37 + column * 11 + band * 85 + (row * column) % 7);
}

// A gradient over the image plus noise from -3 to 3 drawn from a fixed sequence.
class SmoothNoisy {
public:
    std::uint8_t sample(std::uint32_t row, std::uint32_t column, std::uint32_t band) {
        // The state moves on with each call, so a value depends on the calls before it as well as
        // on its position. Changing the order or number of calls changes the image.
        state_ = state_ * 1103515245u + 12345u;
        int noise = static_cast<int>((state_ >> 16) % 7) - 3;
        // The gradient is 0 to 199, so the level stays within 25 to 230 and the cast never wraps.
        // The first call at the origin draws noise 0 and returns 28.
        int level = static_cast<int>((row * 3 + column * 2 + band * 40) / 5 % 200) + 28 + noise;
        return static_cast<std::uint8_t>(level);
    }

private:
    std::uint32_t state_ = 1;
};

}  // namespace

WrittenImage writeOneBand(const kaspotrd::testing::TempDir& dir, const std::string& base, const OneBandLayout& l) {
    WrittenImage image;
    image.width = l.width;
    image.height = l.height;
    // The skipped areas have a filler byte each, so a reader that starts at a wrong offset picks
    // up values that differ from the expected samples.
    Bytes file(l.skipBytes, 0xEE);
    for (std::uint32_t row = 0; row < l.height; ++row) {
        file.insert(file.end(), l.recordSkipBytes, 0xDD);
        // The shortfall must not exceed the width, or this unsigned difference wraps. With width 5
        // and shortfall 2 the file gets 3 bytes for the row, while samples gets 5, the last two 0.
        std::uint32_t stored = l.width - l.rowShortfall;
        for (std::uint32_t column = 0; column < l.width; ++column) {
            image.samples.push_back(column < stored ? sample(row, column, 0) : 0);
            if (column < stored) {
                file.push_back(image.samples.back());
            }
        }
        file.insert(file.end(), l.rowPadding, 0xCC);
    }
    std::string header = "NCOLS " + std::to_string(l.width) + "\nNROWS " + std::to_string(l.height) +
                         "\nNBANDS 1\nNBITS 8\nSKIPBYTES " + std::to_string(l.skipBytes) + "\nRECORDSKIPBYTES " +
                         std::to_string(l.recordSkipBytes) + "\nXDIM 10\nYDIM 20\nMAPUNITS METERS\n";
    if (l.rowPadding != 0 || l.rowShortfall != 0) {
        // The total includes the bytes skipped before the row: skip 4, width 10, shortfall 2 and
        // padding 3 make 15.
        header += "TOTALROWBYTES " + std::to_string(l.recordSkipBytes + l.width - l.rowShortfall + l.rowPadding) + "\n";
    }
    dir.write(base + ".hdr", header);
    if (l.colourTable) {
        dir.write(base + ".clr", tableText());
    }
    image.path = dir.write(base + ".bil", file);
    return image;
}

WrittenImage writeThreeBand(const kaspotrd::testing::TempDir& dir, const std::string& base, int bandOrder,
                            std::uint32_t width, std::uint32_t height) {
    WrittenImage image;
    image.width = width;
    image.height = height;
    Bytes file;
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t stored = 0; stored < 3; ++stored) {
            // For 321 the first stored band is 2, blue. Any other order is laid out as red, green,
            // blue.
            std::uint32_t band = bandOrder == 321 ? 2 - stored : stored;  // 0 red, 1 green, 2 blue
            for (std::uint32_t column = 0; column < width; ++column) {
                file.push_back(sample(row, column, band));
            }
        }
        // The expected samples are red, green, blue per pixel whatever the order in the file.
        for (std::uint32_t column = 0; column < width; ++column) {
            for (std::uint32_t band = 0; band < 3; ++band) {
                image.samples.push_back(sample(row, column, band));
            }
        }
    }
    dir.write(base + ".hdr", "NCOLS " + std::to_string(width) + "\nNROWS " + std::to_string(height) +
                                 "\nNBANDS 3\nNBITS 8\nBAND_RGB " + std::to_string(bandOrder) +
                                 "\nXDIM 0.5\nYDIM 0.25\nMAPUNITS INCHES\n");
    image.path = dir.write(base + ".bil", file);
    return image;
}

WrittenImage writeSmoothNoisy(const kaspotrd::testing::TempDir& dir, const std::string& base, std::uint32_t bands,
                              std::uint32_t width, std::uint32_t height) {
    WrittenImage image;
    image.width = width;
    image.height = height;
    image.samples.resize(std::size_t{width} * height * bands);
    Bytes file;
    file.reserve(image.samples.size());
    SmoothNoisy scene;
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t band = 0; band < bands; ++band) {
            for (std::uint32_t column = 0; column < width; ++column) {
                // Drawn once and used for both the file and the expected samples, as a second call
                // would give other noise.
                std::uint8_t value = scene.sample(row, column, band);
                file.push_back(value);
                // The loops follow the file's band-by-band rows, while samples is interleaved by
                // pixel: with width 4 and 3 bands, row 1, column 2, band 1 goes to (4 + 2) * 3 + 1
                // = 19.
                image.samples[(std::size_t{row} * width + column) * bands + band] = value;
            }
        }
    }
    dir.write(base + ".hdr", "NCOLS " + std::to_string(width) + "\nNROWS " + std::to_string(height) + "\nNBANDS " +
                                 std::to_string(bands) + "\nNBITS 8\n");
    image.path = dir.write(base + ".bil", file);
    return image;
}

}  // namespace kaspot::testing
