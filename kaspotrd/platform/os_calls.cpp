// The module's seam: each call goes straight to the system's own.
#include "platform/os_calls.h"

namespace kaspotrd::platform::os {

// Forwards each call with its arguments and answer unchanged, so a failure reaches the caller as
// the layer below reports it. File and memory calls go to native on both platforms; mapping calls
// exist only on Windows, reading and directory calls only elsewhere. The directory calls take
// their targets from the table of rules::systemDirectoryCalls() instead of native.
NativeHandle openForReading(const char* path) noexcept { return native::openForReading(path); }
bool queryLength(NativeHandle file, std::uint64_t& length) noexcept { return native::queryLength(file, length); }
void closeFile(NativeHandle file) noexcept { native::closeFile(file); }
// A size of 0 still allocates one byte, so null means only that the allocation failed.
void* allocateZeroed(std::size_t size) noexcept { return native::allocateZeroed(size); }
void release(void* block) noexcept { native::release(block); }

#ifdef _WIN32
NativeHandle createMapping(NativeHandle file, std::uint64_t length) noexcept {
    return native::createMapping(file, length);
}
const void* mapView(NativeHandle mapping, std::uint64_t length) noexcept { return native::mapView(mapping, length); }
void unmapView(const void* view, std::uint64_t length) noexcept { native::unmapView(view, length); }
void closeMapping(NativeHandle mapping) noexcept { native::closeMapping(mapping); }
#else
// True with got below size means the file ended early; after false, got counts the bytes read
// before the failure.
bool readFromStart(NativeHandle file, void* buffer, std::size_t size, std::size_t& got) noexcept {
    return native::readFromStart(file, buffer, size, got);
}
bool entryExists(const char* path) noexcept { return rules::systemDirectoryCalls().entryExists(path); }
bool directoryStamp(const char* path, rules::DirectoryStamp& stamp) noexcept {
    return rules::systemDirectoryCalls().directoryStamp(path, stamp);
}
NativeHandle openDirectory(const char* path) noexcept { return rules::systemDirectoryCalls().openDirectory(path); }
bool readDirectoryEntry(NativeHandle directory, const char*& name) noexcept {
    return rules::systemDirectoryCalls().readDirectoryEntry(directory, name);
}
void closeDirectory(NativeHandle directory) noexcept { rules::systemDirectoryCalls().closeDirectory(directory); }
#endif

}  // namespace kaspotrd::platform::os
