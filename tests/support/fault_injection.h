// Fault injection through the module's system seam: fail a chosen call, and count what is held open.
#ifndef KASPOTRD_TESTS_FAULT_INJECTION_H
#define KASPOTRD_TESTS_FAULT_INJECTION_H

#include <cstddef>

namespace kaspotrd::testing {

// The directory calls exist only where the system tells letter case apart in names.
enum class OsCall {
    openForReading,
    queryLength,
    createMapping,  // Windows maps side files
    mapView,
    readFromStart,  // other systems read them
    allocateZeroed,
    entryExists,
    directoryStamp,
    openDirectory,
    readDirectoryEntry
};
inline constexpr OsCall allOsCalls[] = {OsCall::openForReading,    OsCall::queryLength,
#ifdef _WIN32
                                        OsCall::createMapping,     OsCall::mapView,
#else
    OsCall::readFromStart,
#endif
                                        OsCall::allocateZeroed,
#ifndef _WIN32
                                        OsCall::entryExists,       OsCall::openDirectory,
                                        OsCall::readDirectoryEntry
#endif
};
const char* osCallName(OsCall call);

// Files, mappings, views, blocks and directory listings obtained through the seam and not yet released.
struct LiveResources {
    int files = 0;
    int mappings = 0;
    int views = 0;
    int blocks = 0;
    int directories = 0;
    bool operator==(const LiveResources& other) const {
        return files == other.files && mappings == other.mappings && views == other.views && blocks == other.blocks &&
               directories == other.directories;
    }
};
LiveResources liveResources();

// Calls of each kind made since the last reset.
int callCount(OsCall call);

// Makes the nth call of that kind from now fail (1 = the next one); 0 fails none. Resets every count.
void failNthCall(OsCall call, int nth);
void resetFaults();

// Resets the faults on entry and on exit.
class FaultScope {
public:
    FaultScope() { resetFaults(); }
    ~FaultScope() { resetFaults(); }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
};

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_FAULT_INJECTION_H
