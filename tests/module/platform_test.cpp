// The operating-system layer: the module state guard, files and mappings.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/file_error.h"
#ifdef _WIN32
#include "platform/file_mapping.h"
#endif
#include "platform/module_state.h"
#include "platform/read_only_file.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace kaspotrd::platform {
namespace {

using testing::FaultScope;
using testing::OsCall;

// The guard is expected to switch the current state to the module's own for its scope and to put
// back whatever was current before, here host.
TEST(ModuleStateGuard, RestoresTheCallersStateOnEveryPathOut) {
    ModuleState host{"host"};
    // The previous state is kept and put back on the last line, because host is a local and must
    // not stay current after this test returns.
    ModuleState* before = exchangeModuleState(&host);
    {
        ModuleStateGuard guard;
        EXPECT_EQ(currentModuleState(), &moduleOwnState());
    }
    EXPECT_EQ(currentModuleState(), &host);
    try {
        // Unwinding destroys the guard before the handler is entered, so the check after the
        // handler sees what its destructor restored.
        ModuleStateGuard guard;
        throw std::runtime_error("leaving by an exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(currentModuleState(), &host);
    exchangeModuleState(before);
}

TEST(ReadOnlyFile, OpensOnlyExistingRegularFiles) {
    FaultScope faults;
    testing::TempDir dir;
    std::string regular = dir.write("plain.txt", "abc");
    ASSERT_TRUE(dir.makeSpecialFile("fifo"));

    ReadOnlyFile file = ReadOnlyFile::open(regular);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.length(), 3u);
    EXPECT_FALSE(ReadOnlyFile::open(dir.path("missing")).isOpen());
    EXPECT_FALSE(ReadOnlyFile::open(dir.path("")).isOpen());      // the directory itself
    EXPECT_FALSE(ReadOnlyFile::open(dir.path("fifo")).isOpen());  // and the open does not block
    // The count is 1 because file is still open here; a handle left behind by one of the three
    // refused opens would raise it.
    EXPECT_EQ(testing::liveResources().files, 1);
}

TEST(ReadOnlyFile, FailedLengthQueryRaisesFileError) {
    FaultScope faults;
    testing::TempDir dir;
    ReadOnlyFile file = ReadOnlyFile::open(dir.write("plain.txt", "abc"));
    // Armed after the open, so the fault can only hit a call made from here on.
    testing::failNthCall(OsCall::queryLength, 1);
    EXPECT_THROW(file.length(), FileError);
}

#ifdef _WIN32
TEST(FileMapping, MapsAWholeFileAndNoEmptyOne) {
    FaultScope faults;
    testing::TempDir dir;
    {
        // The view, the mapping and the files close at the end of this block, in reverse order of
        // declaration, so the count of live resources below can be compared with an empty one.
        ReadOnlyFile file = ReadOnlyFile::open(dir.write("plain.txt", "abcdef"));
        FileMapping mapping = FileMapping::create(file, file.length());
        MappedView view = MappedView::map(mapping);
        ASSERT_TRUE(view.isMapped());
        EXPECT_EQ(std::string(view.data(), view.size()), "abcdef");

        ReadOnlyFile empty = ReadOnlyFile::open(dir.write("empty.txt", ""));
        EXPECT_FALSE(FileMapping::create(empty, empty.length()).isMapped());
    }
    EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
}
#endif

}  // namespace
}  // namespace kaspotrd::platform
