// The module's system seam for the tests: every call is counted and can be made to fail.
#include "support/fault_injection.h"

#include <array>
#include <cstdint>

#include "platform/os_calls.h"

namespace kaspotrd::testing {

namespace {

// Stands between the module and the system calls so that a test can make one of them fail and can
// see what is still held open. The functions that obtain or query something first ask shouldFail;
// a chosen call answers its failure value without reaching the system, and the others are
// forwarded. One shared FaultState holds the counts, the armed failure and the tallies of live
// resources. A successful acquisition raises its tally and the matching release lowers it, so a
// test can compare liveResources before and after the work it checks.
struct FaultState {
    // Sized from the last enumerator of OsCall, because the enumerator's value is the index. An
    // enumerator added after readDirectoryEntry would index past the end unless this bound moves
    // with it.
    std::array<int, static_cast<std::size_t>(OsCall::readDirectoryEntry) + 1> calls{};
    OsCall failing = OsCall::openForReading;
    int failAt = 0;  // 0: nothing fails
    LiveResources live;
};

FaultState& state() {
    static FaultState faults;
    return faults;
}

// Counts the call and answers whether it is the one to fail.
bool shouldFail(OsCall call) {
    FaultState& faults = state();
    // Counted before the comparison and whether or not a failure is armed, so callCount also
    // serves tests that inject nothing. With nth 2 the first call counts 1 and passes, the second
    // counts 2 and fails, and the third passes again: one arming fails one call.
    int count = ++faults.calls[static_cast<std::size_t>(call)];
    return faults.failAt != 0 && faults.failing == call && count == faults.failAt;
}

}  // namespace

const char* osCallName(OsCall call) {
    switch (call) {
        case OsCall::openForReading:
            return "openForReading";
        case OsCall::queryLength:
            return "queryLength";
        case OsCall::createMapping:
            return "createMapping";
        case OsCall::mapView:
            return "mapView";
        case OsCall::readFromStart:
            return "readFromStart";
        case OsCall::allocateZeroed:
            return "allocateZeroed";
        case OsCall::entryExists:
            return "entryExists";
        case OsCall::directoryStamp:
            return "directoryStamp";
        case OsCall::openDirectory:
            return "openDirectory";
        case OsCall::readDirectoryEntry:
            return "readDirectoryEntry";
    }
    // Reached only by a value that is no enumerator; without a default case, compilers can warn
    // when a new enumerator has no name here.
    return "?";
}

LiveResources liveResources() { return state().live; }

int callCount(OsCall call) { return state().calls[static_cast<std::size_t>(call)]; }

void failNthCall(OsCall call, int nth) {
    FaultState& faults = state();
    // Zeroing the counts makes nth relative to this moment. The live tallies stay as they are,
    // since resources obtained earlier may still be open and their release will lower them.
    faults.calls = {};
    faults.failing = call;
    faults.failAt = nth;
}

// The kind passed is arbitrary: with nth 0, shouldFail answers false for every kind.
void resetFaults() { failNthCall(OsCall::openForReading, 0); }

}  // namespace kaspotrd::testing

namespace kaspotrd::platform::os {

using testing::OsCall;

NativeHandle openForReading(const char* path) noexcept {
    if (testing::shouldFail(OsCall::openForReading)) {
        return invalidHandle;
    }
    NativeHandle file = native::openForReading(path);
    // A failed open is not tallied, because no closeFile is due for it.
    testing::state().live.files += file != invalidHandle ? 1 : 0;
    return file;
}

bool queryLength(NativeHandle file, std::uint64_t& length) noexcept {
    // The injected failure short-circuits, so the system is not asked and length keeps the value
    // the caller gave it.
    return !testing::shouldFail(OsCall::queryLength) && native::queryLength(file, length);
}

void closeFile(NativeHandle file) noexcept {
    // Lowered without a check, so the handle must be one that openForReading delivered; passing
    // invalidHandle would put the tally one too low.
    --testing::state().live.files;
    native::closeFile(file);
}

void* allocateZeroed(std::size_t size) noexcept {
    if (testing::shouldFail(OsCall::allocateZeroed)) {
        return nullptr;
    }
    void* block = native::allocateZeroed(size);
    testing::state().live.blocks += block != nullptr ? 1 : 0;
    return block;
}

void release(void* block) noexcept {
    // Null was never tallied by allocateZeroed, so it must not lower the count either.
    if (block != nullptr) {
        --testing::state().live.blocks;
    }
    native::release(block);
}

#ifdef _WIN32
NativeHandle createMapping(NativeHandle file, std::uint64_t length) noexcept {
    if (testing::shouldFail(OsCall::createMapping)) {
        return invalidHandle;
    }
    NativeHandle mapping = native::createMapping(file, length);
    // The same value stands for an injected and a real failure, so callers take one path for both
    // and neither is tallied.
    testing::state().live.mappings += mapping != invalidHandle ? 1 : 0;
    return mapping;
}

const void* mapView(NativeHandle mapping, std::uint64_t length) noexcept {
    if (testing::shouldFail(OsCall::mapView)) {
        return nullptr;
    }
    const void* view = native::mapView(mapping, length);
    testing::state().live.views += view != nullptr ? 1 : 0;
    return view;
}

void unmapView(const void* view, std::uint64_t length) noexcept {
    --testing::state().live.views;
    native::unmapView(view, length);
}

void closeMapping(NativeHandle mapping) noexcept {
    --testing::state().live.mappings;
    native::closeMapping(mapping);
}

#else
bool readFromStart(NativeHandle file, void* buffer, std::size_t size, std::size_t& got) noexcept {
    if (testing::shouldFail(OsCall::readFromStart)) {
        // Cleared so that the caller does not take a count left from an earlier read for bytes
        // delivered by this one.
        got = 0;
        return false;
    }
    return native::readFromStart(file, buffer, size, got);
}

// A failed existence check says "no such entry"; a failed read fails the listing where it has got to.
bool entryExists(const char* path) noexcept {
    return !testing::shouldFail(OsCall::entryExists) && rules::systemDirectoryCalls().entryExists(path);
}

bool directoryStamp(const char* path, rules::DirectoryStamp& stamp) noexcept {
    return !testing::shouldFail(OsCall::directoryStamp) && rules::systemDirectoryCalls().directoryStamp(path, stamp);
}

NativeHandle openDirectory(const char* path) noexcept {
    if (testing::shouldFail(OsCall::openDirectory)) {
        return invalidHandle;
    }
    NativeHandle directory = rules::systemDirectoryCalls().openDirectory(path);
    testing::state().live.directories += directory != invalidHandle ? 1 : 0;
    return directory;
}

bool readDirectoryEntry(NativeHandle directory, const char*& name) noexcept {
    if (testing::shouldFail(OsCall::readDirectoryEntry)) {
        // Nulled together with the false answer, so the name of the previous entry does not linger
        // in the caller's variable.
        name = nullptr;
        return false;
    }
    return rules::systemDirectoryCalls().readDirectoryEntry(directory, name);
}

void closeDirectory(NativeHandle directory) noexcept {
    --testing::state().live.directories;
    rules::systemDirectoryCalls().closeDirectory(directory);
}
#endif

}  // namespace kaspotrd::platform::os
