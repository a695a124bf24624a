// The global allocator of the test programs that count and fail allocations: counts allocations, can fail the nth one
// from now, and tells how many blocks are live. Linked only into those programs, whose operator new it replaces.
#ifndef KASPOTRD_TESTS_SUPPORT_ALLOCATION_FAULTS_H
#define KASPOTRD_TESTS_SUPPORT_ALLOCATION_FAULTS_H

#include <cstdint>

namespace kaspotrd::testing {

// Makes the nth allocation from now fail (1 = the next one): operator new throws std::bad_alloc, the nothrow
// forms answer null. 0 fails none. Resets the count.
void failNthAllocation(std::int64_t nth);
// Allocations through operator new (every form) since the latest failNthAllocation.
std::int64_t allocationCount();
// Blocks from operator new not yet deleted.
std::int64_t liveAllocations();

// Fails no allocation on entry and on exit.
class AllocationFaultScope {
public:
    AllocationFaultScope() { failNthAllocation(0); }
    ~AllocationFaultScope() { failNthAllocation(0); }
    AllocationFaultScope(const AllocationFaultScope&) = delete;
    AllocationFaultScope& operator=(const AllocationFaultScope&) = delete;
};

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_SUPPORT_ALLOCATION_FAULTS_H
