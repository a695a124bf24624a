// The Win32 file layer: which files open, the 64-bit length, and the read-only mapping and view.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/os_calls.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

using platform::invalidHandle;
using platform::NativeHandle;
namespace native = platform::native;

// Closes a handle the test opened through the layer.
struct OpenFile {
    // The value invalidHandle stands for a failed open, and the destructor then has nothing to
    // close.
    NativeHandle handle;
    // The tests keep this as a local and do not copy it, since two copies would close the same
    // handle twice.
    ~OpenFile() {
        if (handle != invalidHandle) {
            native::closeFile(handle);
        }
    }
};

TEST(NativeFiles, OpensOnlyExistingRegularFiles) {
    // The folder is declared before any OpenFile, here and in the tests below, so handles are
    // closed before it is destroyed.
    testing::TempDir dir;
    const std::string file = dir.write("scene.hdr", "NCOLS 1\n");
    const std::string folder = dir.path("folder");
    ASSERT_NE(CreateDirectoryA(folder.c_str(), nullptr), 0);
    struct Case {
        std::string path;
        bool wantOpen;
    };
    // Windows itself can open NUL for reading, so a successful system call alone does not prove
    // that a path names a regular file.
    const Case cases[] = {
        {file, true},      {dir.path("missing.hdr"), false}, {folder, false},  // a directory is no side file
        {"NUL", false},                                                        // nor is a device
        {"CONIN$", false},
    };
    for (const Case& c : cases) {
        OpenFile opened{native::openForReading(c.path.c_str())};
        EXPECT_EQ(opened.handle != invalidHandle, c.wantOpen) << c.path;
    }
}

TEST(NativeFiles, OpensForReadingOnlyAndLetsOtherReadersIn) {
    testing::TempDir dir;
    const std::string path = dir.write("scene.clr", "! colours\n");
    OpenFile opened{native::openForReading(path.c_str())};
    ASSERT_NE(opened.handle, invalidHandle);

    char byte = 0;
    DWORD written = 0;
    // WriteFile answers 0 on failure, which is wanted here: the handle must lack write access.
    EXPECT_EQ(WriteFile(reinterpret_cast<HANDLE>(opened.handle), &byte, 1, &written, nullptr), 0);

    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a second reader is refused";
    // This handle shares reading only and would itself keep a writer out, so it has to be closed
    // before the next attempt to say anything about the layer's handle.
    CloseHandle(reader);
    // The writer agrees to share both reading and writing, so its own share mode cannot cause the
    // refusal; that has to come from the handle the layer holds.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "a writer got in while the file was open";
    if (writer != INVALID_HANDLE_VALUE) {
        CloseHandle(writer);
    }
}

TEST(NativeFiles, ReportsTheLengthAsA64BitCount) {
    testing::TempDir dir;
    const std::string path = dir.write("image.bil", std::string(5000, 'x'));
    OpenFile opened{native::openForReading(path.c_str())};
    ASSERT_NE(opened.handle, invalidHandle);
    std::uint64_t length = 0;
    ASSERT_TRUE(native::queryLength(opened.handle, length));
    EXPECT_EQ(length, 5000u);

    // Past 4 GiB the count does not wrap: the length is set without writing the bytes.
    const std::string big = dir.path("big.bil");
    HANDLE writer = CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    // A count cut to 32 bits would show 7 instead of 4294967303. The shift is done on a 64-bit
    // value because 1 << 32 does not fit an int.
    end.QuadPart = (std::int64_t{1} << 32) + 7;
    // Moving the pointer past the end does not change the file; SetEndOfFile then makes that
    // position its length.
    const bool sized = SetFilePointerEx(writer, end, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(writer) != 0;
    // The writer was opened with no sharing, so it must be closed before the layer can open the
    // file.
    CloseHandle(writer);
    if (!sized) {
        GTEST_SKIP() << "the file system cannot hold a file past 4 GiB";
    }
    OpenFile bigFile{native::openForReading(big.c_str())};
    ASSERT_NE(bigFile.handle, invalidHandle);
    ASSERT_TRUE(native::queryLength(bigFile.handle, length));
    EXPECT_EQ(length, (std::uint64_t{1} << 32) + 7);
}

TEST(NativeFiles, MapsTheWholeFileReadOnly) {
    testing::TempDir dir;
    const std::string contents = "NCOLS 100\nNROWS 50\n";
    const std::string path = dir.write("scene.hdr", contents);
    OpenFile opened{native::openForReading(path.c_str())};
    ASSERT_NE(opened.handle, invalidHandle);

    NativeHandle mapping = native::createMapping(opened.handle, contents.size());
    ASSERT_NE(mapping, invalidHandle);
    const void* view = native::mapView(mapping, contents.size());
    ASSERT_NE(view, nullptr);
    // The comparison goes by length, as a mapped file has no terminator to stop at.
    EXPECT_EQ(std::memcmp(view, contents.data(), contents.size()), 0);

    MEMORY_BASIC_INFORMATION region{};
    ASSERT_NE(VirtualQuery(view, &region, sizeof region), 0u);
    // Checks the protection of the pages themselves; a writable or copy-on-write view would report
    // another value.
    EXPECT_EQ(region.Protect, static_cast<DWORD>(PAGE_READONLY));
    // Release runs in reverse order: the view, then the mapping, then the file when opened leaves
    // scope.
    native::unmapView(view, contents.size());
    native::closeMapping(mapping);
}

TEST(NativeFiles, RefusesAnEmptyFileAndAViewLongerThanTheFile) {
    testing::TempDir dir;
    const std::string empty = dir.write("empty.hdr", "");
    // Opening an empty file succeeds; the refusal comes only from createMapping, since Windows
    // cannot map a file of length 0.
    OpenFile emptyFile{native::openForReading(empty.c_str())};
    ASSERT_NE(emptyFile.handle, invalidHandle);
    EXPECT_EQ(native::createMapping(emptyFile.handle, 0), invalidHandle);

    // A file that shrank after its length was measured: the view of the old length is refused.
    const std::string path = dir.write("scene.hdr", "NCOLS 100\n");
    OpenFile opened{native::openForReading(path.c_str())};
    ASSERT_NE(opened.handle, invalidHandle);
    // The file holds exactly these 10 bytes. Asking below for a view of 1048576 bytes plays the
    // part of the outdated length, without shrinking the file.
    NativeHandle mapping = native::createMapping(opened.handle, 10);
    ASSERT_NE(mapping, invalidHandle);
    EXPECT_EQ(native::mapView(mapping, 1u << 20), nullptr);
    // No view was made, so only the mapping is left to close.
    native::closeMapping(mapping);
}

}  // namespace
}  // namespace kaspotrd
