// Recognition and open against the file loads they cannot avoid, measured in the same run.
//
// identify loads the header once and scans it for eight keys; its baseline loads the same header and scans it
// once from start to end. open with a colour table loads the header and the table and parses 256 lines; its
// baseline loads the same two files.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "front/geospot_analyzer.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/side_files.h"
#include "platform/text_file.h"
#include "ratio_report.h"
#include "support/geospot_fixture.h"
#include "support/memory_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd::bench {

namespace {

// The keys of a three-band image of 100 × 100 pixels, the way headers usually come.
const std::string typicalKeys =
    "BYTEORDER      I\nLAYOUT         BIL\nNROWS          100\nNCOLS          100\nNBANDS         3\n"
    "NBITS          8\nBANDROWBYTES   100\nTOTALROWBYTES  300\nBANDGAPBYTES   0\nULXMAP         500000.5\n"
    "ULYMAP         4200000.5\nXDIM           0.5\nYDIM           0.5\nMAPUNITS       METERS\nBAND_RGB       123\n";
constexpr std::size_t typicalImageBytes = 100 * 300;

// Lines of free text that fill a header to exactly the longest length that loads.
std::string fillerTo(std::size_t total, std::size_t used) {
    std::string filler;
    const std::string line = "survey note: a line of free text that no key begins with ....\n";
    while (used + filler.size() + line.size() <= total) {
        filler += line;
    }
    filler.append(total - used - filler.size() - 1, '.');
    return filler + "\n";
}

// One header in a directory of its own, with a stream for its image.
struct HeaderFile {
    explicit HeaderFile(const std::string& text)
        : path(dir.write("scene.hdr", text)),
          stream(dir.path("scene.bil"), std::vector<std::uint8_t>(typicalImageBytes)) {}
    testing::TempDir dir;
    std::string path;
    testing::MemoryStream stream;
};

std::map<std::string, std::string> headers() {
    const std::size_t limit = static_cast<std::size_t>(kaspotrd::rules::maxSideFileBytes);
    return {
        {"identify_typical", typicalKeys},
        {"identify_1mib_keys_first", typicalKeys + fillerTo(limit, typicalKeys.size())},
        {"identify_1mib_keys_last", fillerTo(limit, typicalKeys.size()) + typicalKeys},
    };
}

void identify(benchmark::State& state, const std::string* text) {
    HeaderFile header(*text);
    GeoSpotAnalyzer analyzer;
    for (auto _ : state) {
        if (analyzer.identify(&header.stream, nullptr) != kaRecognised) {
            state.SkipWithError("the image was not recognised");
            break;
        }
    }
}

void loadAndScanOnce(benchmark::State& state, const std::string* text) {
    HeaderFile header(*text);
    for (auto _ : state) {
        LoadedText loaded = loadTextFile(header.path);
        std::int32_t value = 0;
        benchmark::DoNotOptimize(rules::findLong("NOSUCHKEY", loaded.text(), loaded.length(), value));
        benchmark::DoNotOptimize(value);
    }
}

std::uint8_t identity(int index) { return static_cast<std::uint8_t>(index); }
std::uint8_t inverse(int index) { return static_cast<std::uint8_t>(255 - index); }

// A one-band image with a colour table of 256 lines beside it.
struct ColourTableImage {
    ColourTableImage()
        : headerPath(dir.write("scene.hdr", "NROWS 100\nNCOLS 100\nXDIM 0.5\nYDIM 0.5\nMAPUNITS METERS\n")),
          tablePath(dir.write("scene.clr", testing::colorTableText(identity, inverse, identity))),
          stream(dir.path("scene.bil"), std::vector<std::uint8_t>(100 * 100)) {}
    testing::TempDir dir;
    std::string headerPath;
    std::string tablePath;
    testing::MemoryStream stream;
};

void openWithColourTable(benchmark::State& state) {
    ColourTableImage image;
    GeoSpotAnalyzer analyzer;
    std::unique_ptr<KaFileReader, KaReleaser> reader;
    if (analyzer.identify(&image.stream, nullptr) == kaRecognised) {
        reader.reset(analyzer.createReader(&image.stream));
    }
    if (!reader) {
        state.SkipWithError("the image was not recognised");
        return;
    }
    for (auto _ : state) {
        if (reader->open(0) != 1) {
            state.SkipWithError("the reader did not open");
            break;
        }
    }
}

void loadHeaderAndTable(benchmark::State& state) {
    ColourTableImage image;
    for (auto _ : state) {
        LoadedText header = loadTextFile(image.headerPath);
        LoadedText table = loadTextFile(image.tablePath);
        benchmark::DoNotOptimize(header.text());
        benchmark::DoNotOptimize(table.text());
    }
}

}  // namespace

}  // namespace kaspotrd::bench

int main(int argc, char** argv) {
    using namespace kaspotrd::bench;
    static const std::map<std::string, std::string> texts = headers();
    std::map<std::string, RatioGoal> goals;
    for (const auto& [family, text] : texts) {
        goals[family] = {RatioGoal::slowdown, 3.0, "loading it and one scan"};
        long bytes = static_cast<long>(text.size());
        benchmark::RegisterBenchmark((family + "/baseline").c_str(), loadAndScanOnce, &text)->Arg(bytes);
        benchmark::RegisterBenchmark((family + "/module").c_str(), identify, &text)->Arg(bytes);
    }
    goals["open_colour_table"] = {RatioGoal::slowdown, 0, "loading header and table"};
    benchmark::RegisterBenchmark("open_colour_table/baseline", loadHeaderAndTable)->Arg(256);
    benchmark::RegisterBenchmark("open_colour_table/module", openWithColourTable)->Arg(256);
    return runWithRatios(argc, argv, goals);
}
