// Fuzzes the whole path a host takes: one input split into the image's ".hdr", ".clr", ".pal" and ".bil"
// bytes, written to a temporary directory, then identify, createReader, open, every tag, and rows until one
// fails, through an in-memory host stream over the ".bil" bytes.
//
// An input is split on marker lines "***NEWFILE***:scene.hdr" (".clr", ".pal", ".bil"); the bytes before the
// first marker are the header. Other names are ignored.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <kaspotrd80/interfaces.h>
#include "front/geospot_analyzer.h"
#include "fuzz_input.h"
#include "support/memory_stream.h"

namespace {

const std::vector<std::string> sideFileNames = {"scene.hdr", "scene.clr", "scene.pal", "scene.bil"};
constexpr const char* imageName = "scene.bil";
// The reader's tags, then a few it does not know.
constexpr std::uint32_t askedTags[] = {kaTagImageWidth,
                                       kaTagImageLength,
                                       kaTagBitsPerSample,
                                       kaTagPhotometricInterpretation,
                                       kaTagSamplesPerPixel,
                                       kaTagXResolution,
                                       kaTagYResolution,
                                       kaTagResolutionUnit,
                                       kaTagColorMap,
                                       0,
                                       259,
                                       321,
                                       65535};
// Rows wider than this are not asked for, and rows are read only while their bytes stay within the budget: a
// row costs the module three bytes per column even when it reads nothing, so memory and time stay bounded.
constexpr std::uint64_t maxRowBytes = 1u << 20;
constexpr std::uint64_t rowByteBudget = 1u << 22;
constexpr std::uint64_t maxRows = 4096;

// One directory for the whole run, removed at exit.
const kaspotrd::fuzz::ScratchDirectory& scratch() {
    static kaspotrd::fuzz::ScratchDirectory directory("kaspotrd-fuzz");
    return directory;
}

// Writes the side files of this input, removing those of the previous one; answers the image bytes.
std::vector<std::uint8_t> writeSideFiles(const std::vector<kaspotrd::fuzz::NamedFile>& files) {
    scratch().replaceFiles(sideFileNames, files);
    auto image = std::find_if(files.begin(), files.end(), [](const kaspotrd::fuzz::NamedFile& file) {
        return file.name == imageName;
    });
    return image == files.end() ? std::vector<std::uint8_t>() : image->bytes;
}

// The row buffer a host gives: a one-band row is TOTALROWBYTES, a three-band row three bytes per column.
std::uint64_t rowBytesOf(KaFileReader& reader, const kaspotrd::RasterDescription& description) {
    KaWord samples = 0;
    reader.getTag(kaTagSamplesPerPixel, &samples);
    if (samples == 1) {
        return static_cast<std::uint32_t>(description.totalRowBytes);
    }
    return 3 * static_cast<std::uint64_t>(static_cast<std::uint32_t>(description.width));
}

void readRows(KaFileReader& reader, std::uint64_t rowBytes, std::uint32_t height) {
    if (rowBytes > maxRowBytes) {
        return;
    }
    // An exact-size buffer for each row, so that a write past the row shows.
    std::uint64_t rows =
        std::min<std::uint64_t>({height, maxRows, rowByteBudget / std::max<std::uint64_t>(rowBytes, 1)});
    for (std::int32_t row = 0; static_cast<std::uint64_t>(row) < rows; ++row) {
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[rowBytes == 0 ? 1 : rowBytes]);
        if (reader.readRow(row, buffer.get()) != 1) {
            break;
        }
    }
}

void askEveryTag(KaFileReader& reader) {
    for (std::uint32_t tag : askedTags) {
        KaWord word = 0;
        reader.getTag(tag, &word);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<kaspotrd::fuzz::NamedFile> files = kaspotrd::fuzz::splitInput(data, size, "scene.hdr");
    kaspotrd::testing::MemoryStream stream(scratch().path(imageName), writeSideFiles(files));

    // The host goes on only after a recognition; going on regardless reaches more of the reader, and a reader
    // of an unrecognised image must be just as safe.
    kaspotrd::GeoSpotAnalyzer analyzer;
    analyzer.identify(&stream, nullptr);
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
    if (!reader) {
        return 0;
    }
    askEveryTag(*reader);
    if (reader->open(0) != 1) {
        std::uint8_t byte = 0;
        if (reader->readRow(0, &byte) != 0) {
            std::fprintf(stderr, "a reader whose open failed delivered a row\n");
            std::abort();
        }
        return 0;
    }
    askEveryTag(*reader);
    const kaspotrd::RasterDescription& description = analyzer.lastDescription();
    readRows(*reader, rowBytesOf(*reader, description), static_cast<std::uint32_t>(description.height));
    return 0;
}
