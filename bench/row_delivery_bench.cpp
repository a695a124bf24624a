// Row delivery through an in-memory host stream, against memcpy of the same bytes from the same memory.
//
// Each image holds about 64 MiB (KASPOTRD_BENCH_IMAGE_MIB changes that), more than the caches, and its rows are
// read in order and again from row 0, so the module and memcpy both take every row from main memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "front/geospot_analyzer.h"
#include "ratio_report.h"
#include "reader/interleave.h"
#include "support/geospot_fixture.h"
#include "support/memory_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd::bench {

namespace {

std::size_t imageBytes() {
    const char* mebibytes = std::getenv("KASPOTRD_BENCH_IMAGE_MIB");
    long count = mebibytes == nullptr ? 64 : std::strtol(mebibytes, nullptr, 10);
    return static_cast<std::size_t>(count < 1 ? 1 : count) << 20;
}
const long columnCounts[] = {2000, 20000, 100000};

// An opened reader over an image of bands × columns samples a row, held in memory.
struct OpenedImage {
    OpenedImage(int bands, std::uint32_t columns)
        : fileRowBytes(static_cast<std::size_t>(bands) * columns),
          rows(static_cast<std::uint32_t>(imageBytes() / fileRowBytes)),
          stream(writeHeader(bands, columns, rows), testing::patternBytes(fileRowBytes * rows, columns)) {
        if (analyzer.identify(&stream, nullptr) == kaRecognised) {
            reader.reset(analyzer.createReader(&stream));
        }
        if (reader && reader->open(0) != 1) {
            reader.reset();
        }
    }

    std::string writeHeader(int bands, std::uint32_t columns, std::uint32_t rowCount) {
        dir.write("scene.hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS " + std::to_string(rowCount) + "\nNCOLS " +
                                   std::to_string(columns) + "\nNBANDS " + std::to_string(bands) + "\nNBITS 8\n");
        return dir.path("scene.bil");
    }

    testing::TempDir dir;
    std::size_t fileRowBytes;
    std::uint32_t rows;
    testing::MemoryStream stream;
    GeoSpotAnalyzer analyzer;
    std::unique_ptr<KaFileReader, KaReleaser> reader;
    std::vector<std::uint8_t> row = std::vector<std::uint8_t>(fileRowBytes);  // one for both, at one address
};

// The image of the latest shape asked for, kept while the benchmarks of that shape run one after the other:
// building one takes longer than a measurement.
OpenedImage& imageFor(int bands, std::uint32_t columns) {
    static std::pair<int, std::uint32_t> shape;
    static std::unique_ptr<OpenedImage> image;
    if (!image || shape != std::make_pair(bands, columns)) {
        image.reset();
        image = std::make_unique<OpenedImage>(bands, columns);
        shape = {bands, columns};
    }
    return *image;
}

void deliverRows(benchmark::State& state, int bands) {
    OpenedImage& image = imageFor(bands, static_cast<std::uint32_t>(state.range(0)));
    if (!image.reader) {
        state.SkipWithError("the image did not open");
        return;
    }
    std::vector<std::uint8_t>& row = image.row;
    std::uint32_t number = 0;
    for (auto _ : state) {
        if (image.reader->readRow(static_cast<std::int32_t>(number), row.data()) != 1) {
            state.SkipWithError("a row was not delivered");
            break;
        }
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
        number = number + 1 == image.rows ? 0 : number + 1;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}

// The same rows copied straight out of the stream's memory.
void copyRows(benchmark::State& state, int bands) {
    OpenedImage& image = imageFor(bands, static_cast<std::uint32_t>(state.range(0)));
    const std::uint8_t* file = image.stream.contents().data();
    std::vector<std::uint8_t>& row = image.row;
    std::uint32_t number = 0;
    for (auto _ : state) {
        std::memcpy(row.data(), file + static_cast<std::size_t>(number) * image.fileRowBytes, row.size());
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
        number = number + 1 == image.rows ? 0 : number + 1;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}

// One interleave variant alone on band rows that stay in the cache, against memcpy of the output's size.
void interleaveOnly(benchmark::State& state, InterleaveFunction function) {
    const std::size_t columns = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> bands = testing::patternBytes(3 * columns, 5);
    std::vector<std::uint8_t> row(3 * columns);
    for (auto _ : state) {
        function(bands.data(), bands.data() + columns, bands.data() + 2 * columns, row.data(), columns);
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}

void copyOnly(benchmark::State& state) {
    const std::size_t columns = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> bands = testing::patternBytes(3 * columns, 5);
    std::vector<std::uint8_t> row(3 * columns);
    for (auto _ : state) {
        std::memcpy(row.data(), bands.data(), row.size());
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}

void registerPair(const std::string& family, void (*baseline)(benchmark::State&, int),
                  void (*module)(benchmark::State&, int), int bands) {
    for (long columns : columnCounts) {
        benchmark::RegisterBenchmark((family + "/baseline").c_str(), baseline, bands)->Arg(columns);
        benchmark::RegisterBenchmark((family + "/module").c_str(), module, bands)->Arg(columns);
    }
}

}  // namespace

}  // namespace kaspotrd::bench

int main(int argc, char** argv) {
    using kaspotrd::bench::RatioGoal;
    using namespace kaspotrd::bench;
    std::map<std::string, RatioGoal> goals = {
        {"one_band_row", {RatioGoal::speed, 0.9, "memcpy of the row"}},
        {"three_band_row", {RatioGoal::speed, 0.8, "memcpy of the output row"}},
    };
    registerPair("one_band_row", copyRows, deliverRows, 1);
    registerPair("three_band_row", copyRows, deliverRows, 3);
    for (std::size_t v = 0; v < kaspotrd::interleaveVariantCount; ++v) {
        const kaspotrd::InterleaveVariant& variant = kaspotrd::interleaveVariants[v];
        if (!variant.supported()) {
            continue;
        }
        std::string family = std::string("interleave_") + variant.name;
        goals[family] = {RatioGoal::speed, 0, "memcpy, in cache"};
        for (long columns : columnCounts) {
            benchmark::RegisterBenchmark((family + "/baseline").c_str(), copyOnly)->Arg(columns);
            benchmark::RegisterBenchmark((family + "/module").c_str(), interleaveOnly, variant.function)->Arg(columns);
        }
    }
    return runWithRatios(argc, argv, goals);
}
