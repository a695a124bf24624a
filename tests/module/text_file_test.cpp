// Loading a side file whole: the length limit, the added zero, and what each failing step leaves.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

using testing::FaultScope;
using testing::OsCall;

// The sizes sit on both sides of each limit: 1 and 1,048,576 bytes load, 0 and 1,048,577 are
// refused. A file that does not exist gives notOpened instead, so a caller can tell absence from a
// bad length.
TEST(LoadTextFile, LoadsUpToOneMebibyteWithAZeroAfterIt) {
    FaultScope faults;
    testing::TempDir dir;
    struct Case {
        std::size_t size;
        LoadStatus want;
    };
    const Case cases[] = {
        {1, LoadStatus::loaded},
        {1u << 20, LoadStatus::loaded},
        {(1u << 20) + 1, LoadStatus::refused},
        {0, LoadStatus::refused},
    };
    for (const Case& c : cases) {
        std::string contents(c.size, 'x');
        // An empty string has no back(). In the other cases the distinct last byte shows a copy
        // that ends one byte short or repeats the filler.
        if (c.size > 0) {
            contents.back() = 'y';
        }
        LoadedText text = loadTextFile(dir.write("side.hdr", contents));
        ASSERT_EQ(text.status(), c.want) << "size " << c.size;
        if (text.isLoaded()) {
            EXPECT_EQ(text.length(), static_cast<std::int32_t>(c.size));
            EXPECT_EQ(std::string(text.text(), c.size), contents);
            // This index is one past the file's own bytes and is not counted in length(), so the
            // zero has to hold even at the full mebibyte.
            EXPECT_EQ(text.text()[c.size], '\0');
        }
    }
    EXPECT_EQ(loadTextFile(dir.path("missing.hdr")).status(), LoadStatus::notOpened);
    EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
}

TEST(LoadTextFile, HoldsTheFileWhileLoadedAndReleasesEverything) {
    FaultScope faults;
    testing::TempDir dir;
    std::string path = dir.write("side.hdr", "NCOLS 1\n");
    {
        // The inner scope ends the lifetime of the loaded text before the last check, which
        // therefore measures what its destructor gives back.
        LoadedText text = loadTextFile(path);
        testing::LiveResources held = testing::liveResources();
        EXPECT_EQ(held.files, 1);
        EXPECT_EQ(held.mappings, 0);  // a view, where there is one, is let go once copied
        EXPECT_EQ(held.views, 0);
        // The one block is the copy of the contents; the file itself also stays open for as long
        // as the object lives.
        EXPECT_EQ(held.blocks, 1);
    }
    EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
}

TEST(LoadTextFile, EachFailingStepGivesItsOutcomeAndReleasesWhatWasMade) {
    FaultScope faults;
    testing::TempDir dir;
    std::string path = dir.write("side.hdr", "NCOLS 1\n");
    // Failures arrive in two ways, as a returned status or as a thrown exception; this enum brings
    // both into one value that the table can name.
    enum class Want { notOpened, refused, fileError, memoryError };
    struct Case {
        OsCall failing;
        Want want;
    };
    const Case cases[] = {
        {OsCall::openForReading, Want::notOpened},   {OsCall::queryLength, Want::fileError},
#ifdef _WIN32
        {OsCall::createMapping, Want::refused},      {OsCall::mapView, Want::refused},
#else
        {OsCall::readFromStart, Want::fileError},
#endif
        {OsCall::allocateZeroed, Want::memoryError},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that the first call of that kind made by the load below
        // fails.
        testing::failNthCall(c.failing, 1);
        Want have = Want::refused;
        try {
            LoadStatus status = loadTextFile(path).status();
            // Any status but notOpened counts as refused here, even loaded, which is why the next
            // check rules loaded out separately.
            have = status == LoadStatus::notOpened ? Want::notOpened : Want::refused;
            EXPECT_NE(status, LoadStatus::loaded) << testing::osCallName(c.failing);
        } catch (const platform::FileError&) {
            have = Want::fileError;
        } catch (const std::bad_alloc&) {
            have = Want::memoryError;
        }
        EXPECT_EQ(have, c.want) << testing::osCallName(c.failing);
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << testing::osCallName(c.failing);
    }
}

}  // namespace
}  // namespace kaspotrd
