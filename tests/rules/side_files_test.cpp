// Side-file paths and the choice of a side file's name among a folder's names.
#include "kaspotrd_rules/side_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kaspotrd_rules/side_paths.h"

namespace kaspotrd::rules {
namespace {

// Paths are split into drive, directory, base name and extension, a side file's path is built by
// swapping the extension, and the name to open is chosen from a folder's listing. The first two
// steps work on the path's text. The choice is stateful: names are offered one at a time to a
// SideNameChoice, which is then asked for its result.
TEST(SplitPath, FollowsTheRuntimeRules) {
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
        const char* baseName;
        const char* extension;
    };
    // The extension starts at the last dot after the last separator, so the dot in maps.old counts
    // for nothing. In each case the four parts, put together again, give the path back.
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

// Drive, directory and the base name's letter case are kept: SCENE.BIL becomes SCENE.hdr. A path
// without an extension gets one added.
TEST(SidePath, ReplacesTheExtensionWithALowerCaseOne) {
    EXPECT_EQ(sidePath(R"(C:\data\scene.bil)", ".hdr"), R"(C:\data\scene.hdr)");
    EXPECT_EQ(sidePath("scene.east.bil", ".hdr"), "scene.east.hdr");
    EXPECT_EQ(sidePath("scene", ".hdr"), "scene.hdr");
    EXPECT_EQ(sidePath(R"(C:\maps.old\scene)", ".hdr"), R"(C:\maps.old\scene.hdr)");
    EXPECT_EQ(sidePath("SCENE.BIL", ".hdr"), "SCENE.hdr");
    EXPECT_EQ(sidePath("/data/scene.img", ".clr"), "/data/scene.clr");
}

// Whatever order a folder lists its names in, the chosen name is the same.
TEST(SideNameChoice, TheNameItselfElseTheFirstInByteOrderLetterCaseAside) {
    struct Case {
        const char* wanted;
        std::vector<std::string> names;
        std::optional<std::string> chosen;
    };
    // Capitals come before small letters in byte order, so SCENE.HDR beats Scene.Hdr at the second
    // byte, 0x43 against 0x63. An exact match beats both.
    const Case cases[] = {
        {"scene.hdr", {"SCENE.HDR", "scene.hdr", "Scene.hdr"}, "scene.hdr"},
        {"scene.hdr", {"Scene.Hdr", "SCENE.HDR", "scene.bil"}, "SCENE.HDR"},
        {"scene.hdr", {"scene.bil", "scene.hdr.bak", "scene.hd"}, std::nullopt},
        {"scene.hdr", {}, std::nullopt},
        // Only ASCII letters fold: an accented capital is another name.
        {"sc\xc3\xa8ne.hdr", {"SC\xc3\x88NE.HDR", "SC\xc3\xa8NE.HDR"}, "SC\xc3\xa8NE.HDR"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = c.names;
        // next_permutation runs through all orders only from the sorted one; from any other start
        // it would skip some. Three different names give six rounds, and an empty list still gets
        // one.
        std::sort(names.begin(), names.end());
        do {
            // A new choice for each order, so that nothing offered in the last round carries over.
            SideNameChoice choice(c.wanted);
            for (const std::string& name : names) {
                // A false ends the offering early, so the names given so far must already have
                // settled the result.
                if (!choice.offer(name)) {
                    break;
                }
            }
            EXPECT_EQ(choice.chosen(), c.chosen) << c.wanted << " among " << names.size() << " names";
        } while (std::next_permutation(names.begin(), names.end()));
    }
}

}  // namespace
}  // namespace kaspotrd::rules
