// What a process holds: the seam's counts, live operator new blocks and open descriptors.
#include "hardening/held_resources.h"

#include <dirent.h>

#include "support/allocation_faults.h"

namespace kaspotrd::testing {

// Gathers the seam's live counts, the live allocations and the open descriptors into one value,
// which tests take before and after an operation and compare. This operator prints every count, so
// a failed comparison shows which kind differs.
std::ostream& operator<<(std::ostream& out, const HeldResources& held) {
    return out << "files " << held.seam.files << ", mappings " << held.seam.mappings << ", views " << held.seam.views
               << ", blocks " << held.seam.blocks << ", directories " << held.seam.directories << ", allocations "
               << held.allocations << ", descriptors " << held.descriptors;
}

int openDescriptorCount() {
    DIR* directory = ::opendir("/proc/self/fd");
    if (directory == nullptr) {
        return -1;
    }
    int entries = 0;
    while (const dirent* entry = ::readdir(directory)) {
        entries += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(directory);
    // Listing the folder opens a descriptor that is itself listed, so it is taken off: entries 0,
    // 1, 2 and 3 give 3.
    return entries - 1;
}

HeldResources heldResources() {
    HeldResources held;
    held.seam = liveResources();
    held.allocations = liveAllocations();
    held.descriptors = openDescriptorCount();
    return held;
}

}  // namespace kaspotrd::testing
