// The native calls behind the seam, for Windows: CreateFileA, GetFileSizeEx, CreateFileMappingA, MapViewOfFile.
//
// Paths are byte strings in the system code page, so the A forms of the calls take them as they are.
#include "platform/os_calls.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

namespace kaspotrd::platform::native {

namespace {

HANDLE toHandle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

NativeHandle fromHandle(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

// A disk file that is not a directory; pipes, consoles and devices are turned away.
bool isRegularFile(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(file, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// The system's invalid file handle and the null handle of a failed mapping both map to invalidHandle, so the
// value must be the same one.
static_assert(invalidHandle == -1, "invalidHandle must equal INVALID_HANDLE_VALUE");

NativeHandle openForReading(const char* path) noexcept {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return invalidHandle;
    }
    if (!isRegularFile(file)) {
        CloseHandle(file);
        return invalidHandle;
    }
    return fromHandle(file);
}

bool queryLength(NativeHandle file, std::uint64_t& length) noexcept {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(toHandle(file), &size) == 0 || size.QuadPart < 0) {
        return false;
    }
    length = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

NativeHandle createMapping(NativeHandle file, std::uint64_t length) noexcept {
    // The system refuses to map an empty file; the caller treats both the same.
    if (length == 0) {
        return invalidHandle;
    }
    // Size 0 maps the whole file as it is; CreateFileMappingA answers null, not INVALID_HANDLE_VALUE, on failure.
    HANDLE mapping = CreateFileMappingA(toHandle(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    return mapping == nullptr ? invalidHandle : fromHandle(mapping);
}

const void* mapView(NativeHandle mapping, std::uint64_t length) noexcept {
    // The view asks for the length the caller measured, not "to the end": a file that shrank since then fails
    // here instead of giving a view shorter than the caller will read. Nor can a 32-bit process view more than
    // its address space, so a longer length is refused rather than truncated.
    if (length > SIZE_MAX) {
        return nullptr;
    }
    return MapViewOfFile(toHandle(mapping), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
}

void unmapView(const void* view, std::uint64_t /*length*/) noexcept { UnmapViewOfFile(view); }

void closeMapping(NativeHandle mapping) noexcept { CloseHandle(toHandle(mapping)); }

void closeFile(NativeHandle file) noexcept { CloseHandle(toHandle(file)); }

void* allocateZeroed(std::size_t size) noexcept { return std::calloc(size == 0 ? 1 : size, 1); }

void release(void* block) noexcept { std::free(block); }

}  // namespace kaspotrd::platform::native
