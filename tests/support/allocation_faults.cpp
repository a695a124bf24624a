// Replaces the global operator new and delete (plain, array, nothrow and sized forms) with ones that count and
// can fail on demand. One thread: the tests that use it run the module on the main thread only.
#include "support/allocation_faults.h"

#include <cstdlib>
#include <new>

namespace kaspotrd::testing {

namespace {
std::int64_t allocations = 0;
std::int64_t failAt = 0;
std::int64_t live = 0;

void* allocate(std::size_t size) noexcept {
    ++allocations;
    if (failAt != 0 && allocations == failAt) {
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    live += block != nullptr ? 1 : 0;
    return block;
}

void deallocate(void* block) noexcept {
    if (block != nullptr) {
        --live;
        std::free(block);
    }
}

void* allocateOrThrow(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
}  // namespace

void failNthAllocation(std::int64_t nth) {
    allocations = 0;
    failAt = nth;
}

std::int64_t allocationCount() { return allocations; }

std::int64_t liveAllocations() { return live; }

}  // namespace kaspotrd::testing

using kaspotrd::testing::allocate;
using kaspotrd::testing::allocateOrThrow;
using kaspotrd::testing::deallocate;

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { deallocate(block); }
void operator delete[](void* block) noexcept { deallocate(block); }
void operator delete(void* block, std::size_t) noexcept { deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { deallocate(block); }
