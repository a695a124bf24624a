// The operating-system layer: path pieces, side-file paths, the module state guard, files and mappings.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/file_error.h"
#ifdef _WIN32
#include "platform/file_mapping.h"
#endif
#include "platform/module_state.h"
#include "platform/path_parts.h"
#include "platform/read_only_file.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace kaspotrd::platform {
namespace {

using testing::FaultScope;
using testing::OsCall;

TEST(SplitPath, FollowsTheRuntimeRules) {
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
        const char* baseName;
        const char* extension;
    };
    const Case cases[] = {
        {R"(C:\data\scene.bil)", "C:", R"(\data\)", "scene", ".bil"},
        {"scene.east.bil", "", "", "scene.east", ".bil"},
        {"scene", "", "", "scene", ""},
        {R"(C:\maps.old\scene)", "C:", R"(\maps.old\)", "scene", ""},
        {"/srv/maps.old/scene", "", "/srv/maps.old/", "scene", ""},
        {"/srv/a\\b/scene.bil", "", "/srv/a\\b/", "scene", ".bil"},
        {"SCENE.BIL", "", "", "SCENE", ".BIL"},
        {"C:scene.bil", "C:", "", "scene", ".bil"},
        {"xC:scene.bil", "", "", "xC:scene", ".bil"},  // a drive only at the second character
        {".hidden", "", "", "", ".hidden"},
        {"dir/", "", "dir/", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.baseName, c.baseName) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

TEST(SidePath, ReplacesTheExtensionWithALowerCaseOne) {
    EXPECT_EQ(sidePath(R"(C:\data\scene.bil)", ".hdr"), R"(C:\data\scene.hdr)");
    EXPECT_EQ(sidePath("scene.east.bil", ".hdr"), "scene.east.hdr");
    EXPECT_EQ(sidePath("scene", ".hdr"), "scene.hdr");
    EXPECT_EQ(sidePath(R"(C:\maps.old\scene)", ".hdr"), R"(C:\maps.old\scene.hdr)");
    EXPECT_EQ(sidePath("SCENE.BIL", ".hdr"), "SCENE.hdr");
    EXPECT_EQ(sidePath("/data/scene.img", ".clr"), "/data/scene.clr");
}

TEST(ModuleStateGuard, RestoresTheCallersStateOnEveryPathOut) {
    ModuleState host{"host"};
    ModuleState* before = exchangeModuleState(&host);
    {
        ModuleStateGuard guard;
        EXPECT_EQ(currentModuleState(), &moduleOwnState());
    }
    EXPECT_EQ(currentModuleState(), &host);
    try {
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
    EXPECT_EQ(testing::liveResources().files, 1);
}

TEST(ReadOnlyFile, FailedLengthQueryRaisesFileError) {
    FaultScope faults;
    testing::TempDir dir;
    ReadOnlyFile file = ReadOnlyFile::open(dir.write("plain.txt", "abc"));
    testing::failNthCall(OsCall::queryLength, 1);
    EXPECT_THROW(file.length(), FileError);
}

#ifdef _WIN32
TEST(FileMapping, MapsAWholeFileAndNoEmptyOne) {
    FaultScope faults;
    testing::TempDir dir;
    {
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
