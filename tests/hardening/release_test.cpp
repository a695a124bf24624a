// Ending the module's objects: kaRelease returns every block an analyzer and a reader hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include <kaspotrd80/interfaces.h>
#include "support/allocation_faults.h"
#include "support/quiet_stream.h"

namespace kaspotrd {
namespace {

TEST(Release, ReturnsEveryBlockOfTheAnalyzerAndTheReader) {
    testing::AllocationFaultScope scope;
    testing::IdentifiedImage image;
    const std::int64_t before = testing::liveAllocations();
    auto [analyzer, reader] = testing::openReader(image);
    ASSERT_NE(reader, nullptr);
    EXPECT_GT(testing::liveAllocations(), before + 2);
    kaRelease(analyzer);  // in either order: the reader does not refer back to it
    kaRelease(reader);
    EXPECT_EQ(testing::liveAllocations(), before);
    kaRelease(static_cast<KaFileReader*>(nullptr));
    kaRelease(static_cast<KaFileAnalyzer*>(nullptr));
    EXPECT_EQ(testing::liveAllocations(), before);
}

}  // namespace
}  // namespace kaspotrd
