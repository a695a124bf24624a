// What a process holds, for checks that an operation leaves nothing behind: the seam's live files, mappings,
// views and blocks, live operator new blocks, and the descriptors the system lists for the process.
#ifndef KASPOTRD_TESTS_HARDENING_HELD_RESOURCES_H
#define KASPOTRD_TESTS_HARDENING_HELD_RESOURCES_H

#include <cstdint>
#include <ostream>

#include "support/fault_injection.h"

namespace kaspotrd::testing {

struct HeldResources {
    LiveResources seam;
    std::int64_t allocations = 0;  // live operator new blocks
    int descriptors = 0;           // entries of /proc/self/fd
    bool operator==(const HeldResources& other) const {
        return seam == other.seam && allocations == other.allocations && descriptors == other.descriptors;
    }
};
std::ostream& operator<<(std::ostream& out, const HeldResources& held);

HeldResources heldResources();

// Entries of /proc/self/fd, the one the count itself opens excluded.
int openDescriptorCount();

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_HARDENING_HELD_RESOURCES_H
