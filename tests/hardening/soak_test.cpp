// The soak: many identify, open and read cycles over varied images in one process, through the module's own
// exports, with memory, live blocks and descriptors the same at the end as after the warm-up.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <kaspotrd80/interfaces.h>
#include "hardening/held_resources.h"
#include "support/geospot_fixture.h"
#include "support/quiet_stream.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

// Both counts are multiples of the eight images: 1,000 warm-up cycles use each image 125 times,
// and the 100,000 measured ones use each 12,500 times.
constexpr int cycles = 100000;
constexpr int warmUpCycles = 1000;

// The second field of statm counts resident pages. With pages of 4,096 bytes the factor is 4, so
// 2,500 pages give 10,000 KiB.
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Image {
    std::string name;
    std::string header;  // empty: no header
    std::vector<std::uint8_t> bytes;
    // Text of the .clr and .pal files, null for no such file. The struct does not own it, so the
    // text must outlive the image.
    const char* clr;
    const char* pal;
};

std::vector<Image> variedImages() {
    // Static because the images returned keep pointers into its text, which would dangle if the
    // string ended with this call.
    static const std::string table = testing::colorTableText(
        [](int i) {
            return static_cast<std::uint8_t>(i / 2);
        },
        [](int i) {
            return static_cast<std::uint8_t>(255 - i);
        },
        [](int) {
            return std::uint8_t{64};
        });
    // The sizes fit the headers except where a case needs otherwise: "pal" has 8 x 4 samples of
    // two bytes, 64 in all, and "bgr" has 6 x 3 x 3 bytes and 5 skipped, 59 in all. "short" has
    // 100 bytes where its header describes 128, and "bad order" fits at 12 bytes but gives a band
    // order that the open refuses.
    return {
        {"grey", "NCOLS 16\nNROWS 8\n", testing::patternBytes(128, 1), nullptr, nullptr},
        {"clr", "NCOLS 16\nNROWS 8\nXDIM 10\nYDIM 10\nMAPUNITS meters\n", testing::patternBytes(128, 2), table.c_str(),
         nullptr},
        {"pal", "NCOLS 8\nNROWS 4\nNBITS 16\nXDIM 0.5\nYDIM 0.5\nMAPUNITS feet\n", testing::patternBytes(64, 3),
         nullptr, table.c_str()},
        {"rgb", "NCOLS 8\nNROWS 4\nNBANDS 3\nBAND_RGB 123\n", testing::patternBytes(96, 4), nullptr, nullptr},
        {"bgr", "NCOLS 6\nNROWS 3\nNBANDS 3\nBAND_RGB 321\nSKIPBYTES 5\n", testing::patternBytes(59, 5), nullptr,
         nullptr},
        {"bad order", "NCOLS 2\nNROWS 2\nNBANDS 3\nBAND_RGB 2\n", testing::patternBytes(12, 6), nullptr, nullptr},
        {"short", "NCOLS 16\nNROWS 8\n", testing::patternBytes(100, 7), nullptr, nullptr},
        {"no header", "", testing::patternBytes(16, 8), nullptr, nullptr},
    };
}

// One host cycle: identify, create a reader, open it, ask every tag and read every row.
void hostCycle(KaFileStream& stream, std::vector<std::uint8_t>& row) {
    std::unique_ptr<KaFileAnalyzer, KaReleaser> analyzer(newKaFileAnalyzer());
    // The answer is not looked at, so an image that is not recognised goes on to createReader and
    // open too, and the failing paths are soaked along with the good ones.
    analyzer->identify(&stream, nullptr);
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer->createReader(&stream));
    // The early return still releases both objects through their unique_ptr, the reader before the
    // analyzer.
    if (reader->open(0) != 1) {
        return;
    }
    KaWord answer = 0;
    for (std::uint32_t tag :
         {kaTagImageWidth, kaTagImageLength, kaTagBitsPerSample, kaTagPhotometricInterpretation, kaTagSamplesPerPixel,
          kaTagXResolution, kaTagYResolution, kaTagResolutionUnit, kaTagColorMap}) {
        reader->getTag(tag, &answer);
    }
    // Starts at 0, so no row is read if the tag leaves it unset.
    KaWord height = 0;
    reader->getTag(kaTagImageLength, &height);
    // The reading happens in the condition; the loop ends after the last row or at the first one
    // that is not delivered.
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(height) && reader->readRow(r, row.data()) == 1; ++r) {
    }
}

TEST(Soak, ManyCyclesKeepMemoryAndDescriptorsFlat) {
    testing::TempDir dir;
    std::vector<std::unique_ptr<testing::QuietStream>> streams;
    for (const Image& image : variedImages()) {
        std::string path = dir.write(image.name + ".bil", image.bytes);
        // An empty header means no .hdr file at all, which is a different case from an empty file.
        if (!image.header.empty()) {
            dir.write(image.name + ".hdr", image.header);
        }
        if (image.clr != nullptr) {
            dir.write(image.name + ".clr", image.clr);
        }
        if (image.pal != nullptr) {
            dir.write(image.name + ".pal", image.pal);
        }
        streams.push_back(std::make_unique<testing::QuietStream>(path));
    }
    // readRow is given no size, so these 48 bytes must hold a row of any image; a wider image in
    // the list needs a larger buffer here.
    std::vector<std::uint8_t> row(std::size_t{3} * 16);  // the widest row of the images above

    // One-time allocations and the growth of the heap happen here, before the starting figures are
    // taken.
    for (int cycle = 0; cycle < warmUpCycles; ++cycle) {
        hostCycle(*streams[static_cast<std::size_t>(cycle) % streams.size()], row);
    }
    // The streams and the row buffer exist already and live past the second reading, so they count
    // equally in both.
    testing::HeldResources start = testing::heldResources();
    long startKiB = residentKiB();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        hostCycle(*streams[static_cast<std::size_t>(cycle) % streams.size()], row);
    }
    testing::HeldResources end = testing::heldResources();
    long endKiB = residentKiB();

    std::printf("soak: %d cycles over %zu images\n  start: RSS %ld KiB, %s\n  end:   RSS %ld KiB, %s\n", cycles,
                streams.size(), startKiB, ::testing::PrintToString(start).c_str(), endKiB,
                ::testing::PrintToString(end).c_str());
    // Live blocks and descriptors must match exactly; one leaked block in any measured cycle fails
    // this.
    EXPECT_EQ(end, start);
    if (!testing::underAddressSanitizer) {
        // Resident memory moves a little by itself, hence a margin. Over 100,000 cycles 256 KiB is
        // about 2.6 bytes a cycle, so even a small steady leak goes past it. AddressSanitizer
        // keeps freed blocks in quarantine, which makes the figure grow without a leak.
        EXPECT_LE(endKiB - startKiB, 256) << "resident memory grew";
    }
}

}  // namespace
}  // namespace kaspotrd
