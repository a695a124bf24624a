// Position 1 as MinGW's build spells Microsoft's layout out: it ends the object, returns the object's own storage
// only when its flag asks, and answers the object's address.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include <kaspotrd80/interfaces.h>
#include "front/geospot_analyzer.h"
#include "reader/geospot_reader.h"
#include "support/allocation_faults.h"
#include "support/quiet_stream.h"

namespace kaspotrd {
namespace {

TEST(PositionOne, FreesTheObjectsStorageOnlyWhenItsFlagAsks) {
    struct Case {
        std::uint32_t flags;
        std::int64_t storageLeft;  // blocks still live afterwards: the object's own storage, or none
    };
    const Case cases[] = {{kaDestroyFreesStorage, 0}, {0, 1}, {2, 1}, {kaDestroyFreesStorage | 2, 0}};
    for (const Case& c : cases) {
        testing::AllocationFaultScope scope;
        testing::IdentifiedImage image;
        const std::int64_t before = testing::liveAllocations();
        auto [analyzer, reader] = testing::openReader(image);
        ASSERT_NE(reader, nullptr);
        // Position 1 is protected in the interfaces; the module's classes have it public.
        EXPECT_EQ(static_cast<GeoSpotReader*>(reader)->destroy(c.flags), reader) << "flags " << c.flags;
        EXPECT_EQ(static_cast<GeoSpotAnalyzer*>(analyzer)->destroy(c.flags), analyzer) << "flags " << c.flags;
        // Both objects' header paths are gone; their storage is left only when the flag did not ask.
        EXPECT_EQ(testing::liveAllocations(), before + 2 * c.storageLeft) << "flags " << c.flags;
        if (c.storageLeft != 0) {  // each interface is its object's only base, at the object's address
            ::operator delete(reader);
            ::operator delete(analyzer);
        }
    }
}

}  // namespace
}  // namespace kaspotrd
