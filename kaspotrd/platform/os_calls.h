// The few operating-system calls the module makes, behind one seam so that tests can make each of them fail.
//
// The module links the direct forwards in os_calls.cpp; the test build links its own definitions instead, which
// count descriptors, mappings and allocations and fail a chosen call. Both forward to the native calls.
#ifndef KASPOTRD_PLATFORM_OS_CALLS_H
#define KASPOTRD_PLATFORM_OS_CALLS_H

#include <cstddef>
#include <cstdint>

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

// What tells a directory's listing unchanged: the directory itself, and when an entry was last added, removed or
// renamed in it (nanoseconds since 1970).
struct DirectoryStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed = 0;
    bool operator==(const DirectoryStamp& other) const {
        return device == other.device && inode == other.inode && changed == other.changed;
    }
};

// What finds a side file whose name differs only in letter case, which Windows file calls find by themselves.
#define KASPOTRD_DIRECTORY_CALLS(ns)                                                                  \
    namespace ns {                                                                                    \
    /* Whether path names an entry of any kind, a dangling link included. */                          \
    bool entryExists(const char* path) noexcept;                                                      \
    /* The stamp of the directory at path; false when it cannot be had. */                            \
    bool directoryStamp(const char* path, DirectoryStamp& stamp) noexcept;                            \
    /* The directory at path opened for listing its names; invalidHandle on failure. */               \
    NativeHandle openDirectory(const char* path) noexcept;                                            \
    /* The next name of the listing, valid until the next call; null at the end. False on failure. */ \
    bool readDirectoryEntry(NativeHandle directory, const char*& name) noexcept;                      \
    void closeDirectory(NativeHandle directory) noexcept;                                             \
    }

KASPOTRD_DIRECTORY_CALLS(os)
KASPOTRD_DIRECTORY_CALLS(native)

#undef KASPOTRD_DIRECTORY_CALLS
#endif

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_OS_CALLS_H
