// An image taken from identification to an opened reader, the way a host does it, for the reader's tests.
#ifndef KASPOTRD_TESTS_READER_HARNESS_H
#define KASPOTRD_TESTS_READER_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front/geospot_analyzer.h"
#include "reader/geospot_reader.h"
#include "support/geospot_fixture.h"
#include "support/recording_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd::testing {

class ReaderHarness {
public:
    // Writes scene.hdr and the image as scene.bil (or another extension), identifies the image and creates a
    // reader; open() is left to the test.
    ReaderHarness(const std::string& header, const std::vector<std::uint8_t>& image,
                  const std::string& imageExtension = ".bil")
        : imagePath(writeImage(dir, "scene", header, image, imageExtension)), stream(imagePath) {
        identified = analyzer.identify(&stream, nullptr);
        reader.reset(static_cast<GeoSpotReader*>(analyzer.createReader(&stream)));
        stream.calls.clear();
    }

    std::int32_t open() { return reader->open(0); }

    // Reads rows 0, 1, … until one fails or count rows are read; each row has rowBytes bytes.
    std::vector<std::vector<std::uint8_t>> readRows(std::size_t count, std::size_t rowBytes) {
        std::vector<std::vector<std::uint8_t>> rows;
        for (std::size_t row = 0; row < count; ++row) {
            std::vector<std::uint8_t> buffer(rowBytes, 0xEE);
            if (reader->readRow(static_cast<std::int32_t>(row), buffer.data()) != 1) {
                break;
            }
            rows.push_back(buffer);
        }
        return rows;
    }

    TempDir dir;
    std::string imagePath;
    RecordingStream stream;
    GeoSpotAnalyzer analyzer;
    std::int32_t identified = 0;
    std::unique_ptr<GeoSpotReader> reader;
};

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_READER_HARNESS_H
