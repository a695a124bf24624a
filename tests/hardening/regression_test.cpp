// Faults that fuzzing found, each kept here and as the fuzz input that showed it (fuzz/crashers/).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "front/geospot_analyzer.h"
#include "kaspotrd_rules/row_plan.h"
#include "support/fault_injection.h"
#include "support/geospot_fixture.h"
#include "support/quiet_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

// fuzz/crashers/whole_path/three_band_huge_ncols.txt: NCOLS -4 is 4,294,967,292 columns, and open sized each
// of the three band buffers by it.
TEST(Regression, ThreeBandRowLongerThanAnyRowIsRefusedBeforeABandBufferIsAllocated) {
    testing::TempDir dir;
    testing::QuietStream stream(
        testing::writeImage(dir, "scene", "NCOLS -4\nNROWS 1\nNBANDS 3\nBANDROWBYTES 0\nTOTALROWBYTES 0\n", {}));
    GeoSpotAnalyzer analyzer;
    ASSERT_EQ(analyzer.identify(&stream, nullptr), kaRecognised) << "one row of no bytes: the empty image matches";
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
    testing::FaultScope counts;
    EXPECT_EQ(reader->open(0), 0);
    EXPECT_EQ(testing::callCount(testing::OsCall::allocateZeroed), 1) << "only the header's copy";
}

TEST(Regression, ThreeBandRowsUpToTheLongestOneBandRowArePlanned) {
    RasterDescription description;
    description.bandCount = 3;
    description.bitsPerSample = 8;
    struct Case {
        std::int32_t width;
        bool planned;
    };
    const Case cases[] = {{715827882, true}, {715827883, false}, {-1, false}};  // 3 x 715827882 = 2^31 - 2
    for (const Case& c : cases) {
        description.width = c.width;
        EXPECT_EQ(rules::planRows(description).has_value(), c.planned) << "NCOLS " << c.width;
    }
}

}  // namespace
}  // namespace kaspotrd
