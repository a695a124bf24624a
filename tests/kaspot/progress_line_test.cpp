// The progress line's layout: fewer characters than the terminal has columns, whatever the width, the parts
// that matter most kept the longest; and the JSON form's numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "report/progress_bar.h"

namespace kaspot::testing {
namespace {

// Half of 200 MB done in 10 seconds, 3 of 8 images, 2 failed: 10 MB/s, 10 seconds left.
ProgressState midBatch() {
    ProgressState state;
    state.bytesDone = 100000000;
    state.bytesTotal = 200000000;
    state.imagesDone = 3;
    state.imagesTotal = 8;
    state.failures = 2;
    state.current = "tiles/north-west.bil";
    state.seconds = 10;
    return state;
}

struct WidthCase {
    std::size_t columns;
    // What the line still holds at that width, and what it has left out.
    std::vector<std::string> holds;
    std::vector<std::string> leftOut;
};

bool holds(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

TEST(ProgressLine, ABatchLineKeepsWhatMattersMostAsItNarrows) {
    const WidthCase cases[] = {
        {200, {"3/8 images", "50%", "100.0 MB/200.0 MB", "10.0 MB/s", "0:10 left", "2 failed"}, {}},
        {60, {"3/8 images", "50%", "10.0 MB/s", "0:10 left", "2 failed"}, {"MB/200"}},
        {40, {"3/8 images", "50%", "0:10 left", "2 failed"}, {"MB/s"}},
        {30, {"3/8 images", "50%", "2 failed"}, {"left"}},
        {16, {"3/8 images", "50%"}, {"failed"}},
        {8, {"3/8 im"}, {"%"}},
        {1, {}, {"3"}},
        {0, {}, {"3"}},
    };
    for (const WidthCase& c : cases) {
        std::string line = batchLine(midBatch(), c.columns);
        EXPECT_LT(line.size(), std::max<std::size_t>(c.columns, 1)) << c.columns << ": " << line;
        for (const std::string& part : c.holds) {
            EXPECT_TRUE(holds(line, part)) << c.columns << " columns: '" << line << "' without " << part;
        }
        for (const std::string& part : c.leftOut) {
            EXPECT_FALSE(holds(line, part)) << c.columns << " columns: '" << line << "' with " << part;
        }
    }
}

TEST(ProgressLine, OneImagesNameIsCutAtItsStartThenLeftOut) {
    const struct {
        std::size_t columns;
        const char* line;
    } cases[] = {
        {80, "tiles/north-west.bil  50%  10.0 MB/s  0:10 left"},
        {40, "...-west.bil  50%  10.0 MB/s  0:10 left"},
        {30, "50%  10.0 MB/s  0:10 left"},
        {15, "50%  0:10 left"},
        {3, "50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageLine(midBatch(), c.columns), c.line) << c.columns << " columns";
    }
}

// A cut never leaves half a character: "é" is two bytes, and the one byte of room left for it is not used.
TEST(ProgressLine, ANameIsNotCutInsideACharacter) {
    ProgressState state = midBatch();
    state.current = "tiles/caf\xc3\xa9-north.bil";
    std::string line = imageLine(state, 42);
    EXPECT_EQ(line, "...-north.bil  50%  10.0 MB/s  0:10 left") << line;
}

TEST(ProgressLine, RateAndTimeLeftOnlyOnceTheyCanBeTold) {
    ProgressState early = midBatch();
    early.seconds = 0.5;
    EXPECT_EQ(bytesPerSecond(early), 0);
    EXPECT_LT(secondsLeft(early), 0);
    EXPECT_EQ(imageLine(early, 80), "tiles/north-west.bil  50%");
    ProgressState later = midBatch();
    EXPECT_DOUBLE_EQ(bytesPerSecond(later), 1e7);
    EXPECT_DOUBLE_EQ(secondsLeft(later), 10);
}

TEST(ProgressLine, JsonCarriesEveryCount) {
    ProgressState state = midBatch();
    state.bytesDone = 5000000010;  // beyond 32 bits, and a rate beyond a float's whole numbers
    state.bytesTotal = 6000000000;
    EXPECT_EQ(progressJson(state, false),
              "{\"bytesDone\":5000000010,\"bytesTotal\":6000000000,\"imagesDone\":3,\"imagesTotal\":8,"
              "\"failures\":2,\"bytesPerSecond\":500000001,\"secondsLeft\":2,"
              "\"current\":\"tiles/north-west.bil\",\"finished\":false}");
    // Nothing left after more than a second: no time left to tell, as before the first second.
    ProgressState done = midBatch();
    done.bytesDone = done.bytesTotal;
    done.imagesDone = done.imagesTotal;
    EXPECT_EQ(progressJson(done, true),
              "{\"bytesDone\":200000000,\"bytesTotal\":200000000,\"imagesDone\":8,\"imagesTotal\":8,"
              "\"failures\":2,\"bytesPerSecond\":20000000,\"secondsLeft\":null,"
              "\"current\":\"tiles/north-west.bil\",\"finished\":true}");
    ProgressState none;
    EXPECT_EQ(progressJson(none, true),
              "{\"bytesDone\":0,\"bytesTotal\":0,\"imagesDone\":0,\"imagesTotal\":0,\"failures\":0,"
              "\"bytesPerSecond\":0,\"secondsLeft\":null,\"current\":null,\"finished\":true}");
}

}  // namespace
}  // namespace kaspot::testing
