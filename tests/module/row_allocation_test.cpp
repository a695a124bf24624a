// Row delivery allocates nothing: every allocation, through operator new or the module's own seam, is counted
// around many readRow calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <malloc.h>
#endif

#include "front/geospot_analyzer.h"
#include "reader/geospot_reader.h"
#include "support/fault_injection.h"
#include "support/geospot_fixture.h"
#include "support/memory_stream.h"
#include "support/temp_dir.h"

#ifdef KASPOTRD_TEST_HOST_STREAM
#include "host/image_stream.h"
#endif

namespace {
std::atomic<long> newCalls{0};
}  // namespace

// Counting replacements for the program's global allocation, every form that the tests and the module use, so
// that each block is released the way it was obtained. GCC takes the free in a replaced delete for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    ++newCalls;
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++newCalls;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
// The aligned forms take their blocks from the C library's aligned allocation (Windows' own on Windows, where
// such blocks go back by _aligned_free).
void* alignedBlock(std::size_t size, std::align_val_t alignment) noexcept {
    ++newCalls;
    auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    return _aligned_malloc(size == 0 ? 1 : size, align);
#else
    return std::aligned_alloc(align, (size / align + 1) * align);  // a whole multiple of the alignment
#endif
}
void freeAligned(void* block) noexcept {
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = alignedBlock(size, alignment)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alignedBlock(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alignedBlock(size, alignment);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { freeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { freeAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { freeAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { freeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned(block); }
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

namespace kaspotrd {
namespace {

using testing::MemoryStream;

struct Case {
    const char* header;
    std::size_t fileBytes;  // the length the header describes
    std::size_t rowBytes;   // what one delivered row holds
};

const Case cases[] = {
    {"NCOLS 2000\nNROWS 8\n", 8 * 2000, 2000},
    {"NCOLS 500\nNROWS 8\nSKIPBYTES 7\nRECORDSKIPBYTES 3\n", 7 + 8 * 503, 500},
    {"NCOLS 2000\nNROWS 8\nNBANDS 3\nBAND_RGB 321\n", 8 * 6000, 6000},
    {"NCOLS 300\nNROWS 8\nNBANDS 3\nRECORDSKIPBYTES 2\nBANDROWBYTES 300\nTOTALROWBYTES 910\n", 8 * 910, 900},
};

// Reads the eight rows of the image a hundred times over through stream and expects every row delivered with
// no allocation by the module, and none by the stream past the first pass, in which it may make its buffers.
void expectRowsWithoutAllocation(KaFileStream& stream, const Case& c, long streamBuffers) {
    GeoSpotAnalyzer analyzer;
    ASSERT_EQ(analyzer.identify(&stream, nullptr), kaRecognised) << c.header;
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
    ASSERT_EQ(reader->open(0), 1) << c.header;
    std::vector<std::uint8_t> row(c.rowBytes);

    testing::FaultScope faults;
    long beforeFirstPass = newCalls;
    long afterFirstPass = 0;
    int delivered = 0;
    for (int pass = 0; pass < 100; ++pass) {
        for (std::int32_t number = 0; number < 8; ++number) {
            delivered += reader->readRow(number, row.data());
        }
        if (pass == 0) {
            afterFirstPass = newCalls;
        }
    }
    EXPECT_LE(afterFirstPass - beforeFirstPass, streamBuffers) << c.header << ": the first pass";
    EXPECT_EQ(newCalls - afterFirstPass, 0) << c.header << ": the 99 passes after it";
    EXPECT_EQ(testing::callCount(testing::OsCall::allocateZeroed), 0) << c.header;
    EXPECT_EQ(delivered, 800) << c.header;
}

TEST(RowAllocation, ReadRowAllocatesNothing) {
    for (const Case& c : cases) {
        testing::TempDir dir;
        dir.write("scene.hdr", c.header);
        MemoryStream stream(dir.path("scene.bil"), testing::patternBytes(c.fileBytes, 3));
        expectRowsWithoutAllocation(stream, c, 0);
    }
}

#ifdef KASPOTRD_TEST_HOST_STREAM
// The hosts' image stream makes one buffer, its page-aligned read ahead, at its first small read.
TEST(RowAllocation, RowsThroughTheHostsImageStreamAllocateOnlyItsReadAhead) {
    for (const Case& c : cases) {
        testing::TempDir dir;
        dir.write("scene.hdr", c.header);
        host::Failure failure;
        std::unique_ptr<host::ImageStream> stream =
            host::ImageStream::openFile(dir.write("scene.bil", testing::patternBytes(c.fileBytes, 3)), failure);
        ASSERT_NE(stream, nullptr) << failure.message;
        expectRowsWithoutAllocation(*stream, c, 1);
    }
}
#endif

}  // namespace
}  // namespace kaspotrd
