// The few operating-system calls the module makes, behind one seam so that tests can make each of them fail.
//
// The module links the direct forwards in os_calls.cpp; the test build links its own definitions instead, which
// count descriptors, mappings and allocations and fail a chosen call. Both forward to the native calls.
#ifndef KASPOTRD_PLATFORM_OS_CALLS_H
#define KASPOTRD_PLATFORM_OS_CALLS_H

#include <cstddef>
#include <cstdint>

#include "kaspotrd_rules/folder_calls.h"

namespace kaspotrd::platform {

// A native file or mapping handle; invalidHandle when there is none.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle invalidHandle = -1;

#define KASPOTRD_OS_CALLS(ns)                                                                       \
    namespace ns {                                                                                  \
    /* Opens an existing regular file for reading only, never creating it and never blocking.   */  \
    /* Anything else (missing, unreadable, a directory, a FIFO, a device) gives invalidHandle.   */ \
    NativeHandle openForReading(const char* path) noexcept;                                         \
    /* The file's length in bytes; false when the system cannot tell. */                            \
    bool queryLength(NativeHandle file, std::uint64_t& length) noexcept;                            \
    void closeFile(NativeHandle file) noexcept;                                                     \
    /* size zeroed bytes, or null when memory is exhausted. */                                      \
    void* allocateZeroed(std::size_t size) noexcept;                                                \
    void release(void* block) noexcept;                                                             \
    }

// The seam the module calls.
KASPOTRD_OS_CALLS(os)
// The system's own calls, which every definition of the seam forwards to.
KASPOTRD_OS_CALLS(native)

#undef KASPOTRD_OS_CALLS

#ifdef _WIN32
// Side files are mapped on Windows, where a mapped file cannot shrink under its view.
#define KASPOTRD_MAPPING_CALLS(ns)                                                              \
    namespace ns {                                                                              \
    /* A read-only mapping of the whole file; invalidHandle for an empty file or on failure. */ \
    NativeHandle createMapping(NativeHandle file, std::uint64_t length) noexcept;               \
    /* A read-only view of the whole mapping from offset 0; null on failure. */                 \
    const void* mapView(NativeHandle mapping, std::uint64_t length) noexcept;                   \
    void unmapView(const void* view, std::uint64_t length) noexcept;                            \
    void closeMapping(NativeHandle mapping) noexcept;                                           \
    }

KASPOTRD_MAPPING_CALLS(os)
KASPOTRD_MAPPING_CALLS(native)

#undef KASPOTRD_MAPPING_CALLS
#else
// Side files are read, not mapped, where a file can shrink while mapped: a copy from a view past the file's new
// end would fault the whole process.
#define KASPOTRD_READ_CALLS(ns)                                                                        \
    namespace ns {                                                                                     \
    /* Reads the file's first size bytes into buffer, fewer when it is shorter by then: got says    */ \
    /* how many. False when a read fails. */                                                           \
    bool readFromStart(NativeHandle file, void* buffer, std::size_t size, std::size_t& got) noexcept;  \
    }

KASPOTRD_READ_CALLS(os)
KASPOTRD_READ_CALLS(native)

#undef KASPOTRD_READ_CALLS

// What finds a side file whose name differs only in letter case, which Windows file calls find by themselves.
// The seam's directory calls forward to the system's as the side-file rules have them.
namespace os {
bool entryExists(const char* path) noexcept;
bool directoryStamp(const char* path, rules::DirectoryStamp& stamp) noexcept;
NativeHandle openDirectory(const char* path) noexcept;
bool readDirectoryEntry(NativeHandle directory, const char*& name) noexcept;
void closeDirectory(NativeHandle directory) noexcept;
}  // namespace os
#endif

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_OS_CALLS_H
