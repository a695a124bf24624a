// The exports and the analyzer's identity, recognition by name, and the defaults it keeps.
#include "front/geospot_analyzer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/module_state.h"
#include "support/geospot_fixture.h"
#include "support/recording_stream.h"

// Tests the two exported functions by direct call, and the analyzer's identity, defaults and
// recognition by name. The exports are declared by hand here and return the interface type, while
// other tests build a GeoSpotAnalyzer on the stack to read its last description and header path.
// Where a test needs earlier state, it first identifies a small image through a RecordingStream,
// then makes the calls under test and compares what the analyzer holds before and after.
extern "C" const char* moduleIdentify(std::int32_t kind);
extern "C" KaFileAnalyzer* newKaFileAnalyzer();

namespace kaspotrd {
namespace {

TEST(ModuleIdentify, AnswersTheTwoKindsAndNullOtherwise) {
    struct Case {
        std::int32_t kind;
        const char* want;
    };
    const Case cases[] = {{0, "KA Image File Service"}, {1, "KA Image File Reader"}, {2, nullptr}, {-1, nullptr},
                          {INT32_MAX, nullptr},         {INT32_MIN, nullptr}};
    for (const Case& c : cases) {
        const char* have = moduleIdentify(c.kind);
        if (c.want == nullptr) {
            EXPECT_EQ(have, nullptr) << "kind " << c.kind;
        } else {
            ASSERT_NE(have, nullptr) << "kind " << c.kind;
            EXPECT_STREQ(have, c.want);
            // EXPECT_EQ on two char pointers compares addresses, so equal text in another buffer
            // would fail here.
            EXPECT_EQ(moduleIdentify(c.kind), have) << "the same constant on every call";
        }
    }
}

TEST(Exports, PutTheCallersModuleStateBack) {
    platform::ModuleState host{"host"};
    // The exchange answers the state it replaced. It is kept so that the last line can restore it;
    // otherwise the module would go on pointing at host after this function has returned.
    platform::ModuleState* before = platform::exchangeModuleState(&host);
    moduleIdentify(1);
    EXPECT_EQ(platform::currentModuleState(), &host);
    std::unique_ptr<KaFileAnalyzer, KaReleaser> analyzer(newKaFileAnalyzer());
    EXPECT_EQ(platform::currentModuleState(), &host);
    platform::exchangeModuleState(before);
}

TEST(NewKaFileAnalyzer, GivesDistinctAnalyzersWithTheirIdentity) {
    std::unique_ptr<KaFileAnalyzer, KaReleaser> first(newKaFileAnalyzer());
    std::unique_ptr<KaFileAnalyzer, KaReleaser> second(newKaFileAnalyzer());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());

    EXPECT_STREQ(first->formatName(), "GeoSPOT");
    EXPECT_STREQ(first->formatTitle(), first->formatName());
    EXPECT_STREQ(first->vendorName(), "Brimvale");
    const char* const* extensions = first->fileExtensions();
    ASSERT_NE(extensions, nullptr);
    EXPECT_STREQ(extensions[0], "bil");
    // A null pointer ends the list, so a caller can walk it without a count. Here it also proves
    // that "bil" is the one extension offered.
    EXPECT_EQ(extensions[1], nullptr);
    const char* notice = first->legalNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(std::strstr(notice, "Brimvale"), nullptr);
    EXPECT_EQ(std::strchr(notice, '\n'), nullptr) << "one line";
    EXPECT_EQ(second->formatName(), first->formatName()) << "module constants, not copies";
}

TEST(Analyzer, FreshDescriptionIsZeroButForAValidResolutionUnit) {
    GeoSpotAnalyzer analyzer;
    const RasterDescription& d = analyzer.lastDescription();
    const std::int32_t integers[] = {d.width,         d.height,    d.bitsPerSample,   d.bandCount,     d.bandRowBytes,
                                     d.totalRowBytes, d.skipBytes, d.recordSkipBytes, d.bandOrderCode, d.colorCount};
    for (std::int32_t value : integers) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(d.xResolution, 0.0);
    EXPECT_EQ(d.yResolution, 0.0);
    EXPECT_EQ(d.resolutionUnit, 1);
    for (const ColorEntry& entry : d.colorTable) {
        // The OR of the four channels is 0 just when each of them is 0, so one check covers the
        // whole entry.
        EXPECT_EQ(entry.red | entry.green | entry.blue | entry.filler, 0);
    }
    EXPECT_EQ(analyzer.lastHeaderPath(), "");
}

TEST(IdentifyByName, AcceptsExactlyTheFormatName) {
    GeoSpotAnalyzer analyzer;
    EXPECT_EQ(analyzer.identify(nullptr, "GeoSPOT"), kaRecognised) << "the stream may be null";
    // The names differ from the right one in case, in a space at either end or in length, so
    // folding case, trimming or matching a prefix would each let one through.
    for (const char* other : {"geospot", "GEOSPOT", "GeoSpot", "GeoSPOT ", " GeoSPOT", "GeoSPO", ""}) {
        EXPECT_EQ(analyzer.identify(nullptr, other), kaNotRecognised) << "\"" << other << "\"";
    }
}

TEST(IdentifyByName, NeitherTouchesTheStreamNorChangesWhatFileIdentificationLeft) {
    testing::TempDir dir;
    // 10 columns by 2 rows at one byte each make 20 bytes, the size of the pattern, so the
    // identification by file succeeds.
    std::string image = testing::writeImage(dir, "scene", "NCOLS 10\nNROWS 2\n", testing::patternBytes(20, 1));
    testing::RecordingStream stream(image);
    GeoSpotAnalyzer analyzer;
    ASSERT_EQ(analyzer.identify(&stream, nullptr), kaRecognised);
    std::string path = analyzer.lastHeaderPath();
    // Held as a copy, so the comparison at the end is against the values from before the calls by
    // name.
    RasterDescription description = analyzer.lastDescription();
    std::size_t calls = stream.calls.size();

    EXPECT_EQ(analyzer.identify(&stream, "GeoSPOT"), kaRecognised);
    // A null name asked for identification by file above. The empty string is a name, and one that
    // does not match.
    EXPECT_EQ(analyzer.identify(&stream, ""), kaNotRecognised) << "the empty name is no identification by file";
    EXPECT_EQ(stream.calls.size(), calls);
    EXPECT_EQ(analyzer.lastHeaderPath(), path);
    EXPECT_EQ(testing::describe(analyzer.lastDescription()), testing::describe(description));
}

TEST(Analyzer, ReservedPositionsAnswerZeroAndChangeNothing) {
    testing::TempDir dir;
    std::string image = testing::writeImage(dir, "scene", "NCOLS 10\nNROWS 2\n", testing::patternBytes(20, 1));
    testing::RecordingStream stream(image);
    GeoSpotAnalyzer analyzer;
    ASSERT_EQ(analyzer.identify(&stream, nullptr), kaRecognised);
    RasterDescription description = analyzer.lastDescription();
    // The calls go through the interface type that newKaFileAnalyzer returns, as a host's would.
    KaFileAnalyzer& host = analyzer;
    EXPECT_EQ(host.reserved4(7), 0);
    EXPECT_EQ(host.reserved10(1, 2), 0);
    EXPECT_EQ(host.reserved11(1, 2), 0);
    EXPECT_EQ(host.reserved12(1, 2), 0);
    EXPECT_EQ(host.reserved13(3), 0);
    EXPECT_EQ(host.reserved14(3), 0);
    EXPECT_EQ(analyzer.lastHeaderPath(), dir.path("scene.hdr"));
    EXPECT_EQ(testing::describe(analyzer.lastDescription()), testing::describe(description));
}

}  // namespace
}  // namespace kaspotrd
