// Recognition by file: the header beside the image, the layout it gives, and what each outcome leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "front/geospot_analyzer.h"
#include "support/fault_injection.h"
#include "support/geospot_fixture.h"
#include "support/recording_stream.h"

namespace kaspotrd {
namespace {

using testing::RecordingStream;
using testing::TempDir;

// Identifies an image whose header is header and whose stream answers length.
struct Identified {
    // The answer of identify: 2 for recognised, 0 for not.
    std::int32_t answer;
    RasterDescription description;
};
// The image file is written empty and the stream answers the length it is told, so a case can
// claim any size without a file that large. The description comes back by value, as the analyzer
// ends with this call.
Identified identifyWith(const std::string& header, std::uint32_t length) {
    TempDir dir;
    RecordingStream stream(testing::writeImage(dir, "scene", header, {}));
    stream.lengthAnswer = length;
    GeoSpotAnalyzer analyzer;
    std::int32_t answer = analyzer.identify(&stream, nullptr);
    return {answer, analyzer.lastDescription()};
}

TEST(IdentifyByFile, RecognisesTheLengthTheHeaderImplies) {
    struct Case {
        const char* header;
        std::uint32_t length;
        std::int32_t want;
    };
    // The length must equal SKIPBYTES plus rows times the total row bytes. One bit by 100 columns
    // is 12 bytes, the remainder dropped, and 50 rows make 600. RECORDSKIPBYTES 4 makes a row 104
    // bytes, so 5200. TOTALROWBYTES 7 replaces the computed row, giving 350. The rows lacking a
    // size claim length 0, which a product with zero would match, so the missing key itself must
    // refuse them.
    const Case cases[] = {
        {"NCOLS 100\nNROWS 50\n", 5000, 2},
        {"NCOLS 100\nNROWS 50\n", 4999, 0},
        {"NCOLS 100\nNROWS 50\n", 5001, 0},
        {"NCOLS 100\nNROWS 50\nSKIPBYTES 512\n", 5512, 2},
        {"NCOLS 100\nNROWS 50\nNBANDS 3\n", 15000, 2},
        {"NCOLS 100\nNROWS 50\nNBITS 16\n", 10000, 2},
        {"NCOLS 100\nNROWS 50\nRECORDSKIPBYTES 4\n", 5200, 2},
        {"NCOLS 100\nNROWS 50\nNBITS 1\n", 600, 2},
        {"NCOLS 100\nNROWS 50\nNBANDS 3\nBANDROWBYTES 120\n", 18000, 2},
        {"NCOLS 100\nNROWS 50\nNBANDS 3\nTOTALROWBYTES 7\n", 350, 2},
        {"nrows 50\r\nncols 100\r\n", 5000, 2},
        {"NCOLS 65536\nNROWS 65536\n", 0, 2},  // 4,294,967,296 bytes wrap to 0 in 32 bits
        {"NCOLS 100\n", 0, 0},
        {"NROWS 50\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identifyWith(c.header, c.length).answer, c.want) << c.header << " with length " << c.length;
    }
}

TEST(IdentifyByFile, DerivesTheLayoutFromDefaultsAndPresentKeys) {
    struct Case {
        const char* header;
        std::int32_t bits, bands, skip, recordSkip, bandRow, totalRow;
    };
    // A band row is columns times bits over 8, plus RECORDSKIPBYTES, and the total row is that
    // times the bands: 100 + 4 is 104, and three bands make 312. BANDROWBYTES and TOTALROWBYTES
    // replace their computed values, and a given total leaves the band row at 100. In the last row
    // 16,000,000,000 wraps to 3,115,098,112, and dividing that as unsigned by 8 gives 389,387,264.
    const Case cases[] = {
        {"NCOLS 100\nNROWS 50\n", 8, 1, 0, 0, 100, 100},
        {"NCOLS 100\nNROWS 50\nNBITS 1\n", 1, 1, 0, 0, 12, 12},
        {"NCOLS 1000\nNROWS 50\nNBITS 24\n", 24, 1, 0, 0, 3000, 3000},
        {"NCOLS 100\nNROWS 50\nNBANDS 3\nRECORDSKIPBYTES 4\n", 8, 3, 0, 4, 104, 312},
        {"NCOLS 100\nNROWS 50\nNBANDS 3\nBANDROWBYTES 120\n", 8, 3, 0, 0, 120, 360},
        {"NCOLS 100\nNROWS 50\nNBANDS 3\nTOTALROWBYTES 999\nSKIPBYTES 7\n", 8, 3, 7, 0, 100, 999},
        {"NCOLS 1000000000\nNROWS 1\nNBITS 16\n", 16, 1, 0, 0, 389387264, 389387264},  // the product wraps
    };
    for (const Case& c : cases) {
        // Length 0 fits none of these headers, so this also shows that the layout is kept when the
        // image is not recognised.
        RasterDescription d = identifyWith(c.header, 0).description;
        EXPECT_EQ(d.bitsPerSample, c.bits) << c.header;
        EXPECT_EQ(d.bandCount, c.bands) << c.header;
        EXPECT_EQ(d.skipBytes, c.skip) << c.header;
        EXPECT_EQ(d.recordSkipBytes, c.recordSkip) << c.header;
        EXPECT_EQ(d.bandRowBytes, c.bandRow) << c.header;
        EXPECT_EQ(d.totalRowBytes, c.totalRow) << c.header;
    }
}

TEST(IdentifyByFile, FindsTheHeaderBesideTheImageWithALowerCaseExtension) {
    TempDir dir;
    const std::string header = "NCOLS 2\nNROWS 2\n";
    dir.write("scene.east.hdr", header);
    dir.write("SCENE.hdr", header);
    dir.write("maps.old/scene.hdr", header);
    struct Case {
        const char* image;
        const char* wantHeader;
    };
    // Just the last extension is replaced, so "scene.east" stays whole. In "maps.old/scene" the
    // dot belongs to the directory, so .hdr is appended and nothing is cut. An upper-case .BIL
    // still leads to a lower-case .hdr, with the base name's case kept.
    const Case cases[] = {
        {"scene.east.bil", "scene.east.hdr"},
        {"SCENE.BIL", "SCENE.hdr"},
        {"maps.old/scene", "maps.old/scene.hdr"},
    };
    for (const Case& c : cases) {
        RecordingStream stream(dir.path(c.image));
        // 2 columns by 2 rows of one byte. The image files themselves are not written; the path
        // and this length are enough.
        stream.lengthAnswer = 4;
        GeoSpotAnalyzer analyzer;
        EXPECT_EQ(analyzer.identify(&stream, nullptr), kaRecognised) << c.image;
        EXPECT_EQ(analyzer.lastHeaderPath(), dir.path(c.wantHeader));
    }
}

TEST(IdentifyByFile, AsksOnlyForThePathAndTheLength) {
    TempDir dir;
    RecordingStream stream(testing::writeImage(dir, "scene", "NCOLS 3\nNROWS 2\n", testing::patternBytes(6, 1)));
    GeoSpotAnalyzer analyzer;
    ASSERT_EQ(analyzer.identify(&stream, nullptr), kaRecognised);
    // The order counts too: the path leads to the header, and the length, 3 times 2, is asked for
    // afterwards. A read or another query would make the lists differ.
    std::vector<testing::StreamCall> want = {{"pathName", {}, 0}, {"length", {}, 6}};
    EXPECT_EQ(stream.calls, want);
}

TEST(IdentifyByFile, EachOutcomeLeavesWhatItGotTo) {
    TempDir dir;
    RasterDescription earlier;
    earlier.width = 11;
    earlier.height = 22;
    earlier.bitsPerSample = 33;
    struct Case {
        const char* name;
        const char* header;  // null: no header file
        std::int32_t wantWidth, wantHeight, wantBits;
        HeaderCheck wantCheck;
    };
    // The columns show how far each identification got. NCOLS is stored before NROWS is looked up,
    // so a missing NROWS leaves width 5 beside the old height 22, and the bits default to 8 once
    // both keys are found. "NCOLS x" counts as present but keeps the old width 11, so the length
    // check fails on 55 bytes against 3.
    const Case cases[] = {
        {"no header", nullptr, 11, 22, 33, HeaderCheck::notLoaded},
        {"empty header", "", 11, 22, 33, HeaderCheck::notLoaded},
        {"no NCOLS", "NROWS 5\n", 11, 22, 33, HeaderCheck::sizeMissing},
        {"no NROWS", "NCOLS 5\n", 5, 22, 33, HeaderCheck::sizeMissing},
        {"lengths differ", "NCOLS 5\nNROWS 5\n", 5, 5, 8, HeaderCheck::lengthDiffers},
        {"NCOLS without a number", "NCOLS x\nNROWS 5\n", 11, 5, 8, HeaderCheck::lengthDiffers},
    };
    for (const Case& c : cases) {
        TempDir images;
        std::string image = images.write(std::string("scene.bil"), std::string(3, 'x'));
        if (c.header != nullptr) {
            images.write("scene.hdr", c.header);
        }
        // An analyzer that already identified an image whose layout was `earlier`.
        GeoSpotAnalyzer analyzer;
        std::string earlierHeader = "NCOLS 11\nNROWS 22\nNBITS 33\n";
        RecordingStream first(testing::writeImage(dir, "earlier", earlierHeader, {}));
        // 11 columns of 33 bits are 363 bits, or 45 whole bytes, and 22 rows make 990. Dividing
        // before multiplying by the rows matches how a row is computed.
        first.lengthAnswer = static_cast<std::uint32_t>(22 * ((11 * 33) / 8));
        ASSERT_EQ(analyzer.identify(&first, nullptr), kaRecognised);
        EXPECT_EQ(analyzer.lastHeaderCheck(), HeaderCheck::matches);

        RecordingStream stream(image);
        EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised) << c.name;
        EXPECT_EQ(analyzer.lastHeaderCheck(), c.wantCheck) << c.name;
        // The path is the one tried, so it is set even when no header exists there.
        EXPECT_EQ(analyzer.lastHeaderPath(), images.path("scene.hdr")) << c.name;
        EXPECT_EQ(analyzer.lastDescription().width, c.wantWidth) << c.name;
        EXPECT_EQ(analyzer.lastDescription().height, c.wantHeight) << c.name;
        EXPECT_EQ(analyzer.lastDescription().bitsPerSample, c.wantBits) << c.name;
    }
}

TEST(IdentifyByFile, RefusesAHeaderOverOneMebibyte) {
    std::string header = "NCOLS 10\nNROWS 10\n";
    // Padded with line feeds to exactly 1,048,576 bytes, the largest header still read. The blank
    // lines do not disturb the keys, and one more byte is refused.
    std::string exactly = header + std::string((1u << 20) - header.size(), '\n');
    EXPECT_EQ(identifyWith(exactly, 100).answer, kaRecognised);
    EXPECT_EQ(identifyWith(exactly + "\n", 100).answer, kaNotRecognised);
}

TEST(IdentifyByFile, PathTooLongToComposeIsNotRecognised) {
    TempDir dir;
    // The base name alone takes 256 characters, before the directory and the extension are added.
    // The path then stays empty instead of holding a cut-off one.
    std::string base(256, 'b');
    RecordingStream stream(dir.path(base + ".bil"));
    stream.lengthAnswer = 4;
    GeoSpotAnalyzer analyzer;
    EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised);
    EXPECT_EQ(analyzer.lastHeaderPath(), "");
}

TEST(IdentifyByFile, FileErrorAnswersZeroAndOtherExceptionsPassAfterTheHeaderIsReleased) {
    testing::FaultScope faults;
    TempDir dir;
    std::string image = testing::writeImage(dir, "scene", "NCOLS 2\nNROWS 2\n", testing::patternBytes(4, 1));
    GeoSpotAnalyzer analyzer;
    RecordingStream stream(image);

    testing::failNthCall(testing::OsCall::queryLength, 1);
    EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised);
    EXPECT_EQ(analyzer.lastHeaderCheck(), HeaderCheck::fileError);
    testing::failNthCall(testing::OsCall::allocateZeroed, 1);
    EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised);
    EXPECT_EQ(analyzer.lastHeaderCheck(), HeaderCheck::outOfMemory);
    EXPECT_EQ(analyzer.lastDescription().width, 0) << "the header length failed before any lookup";

    // The injected faults are cleared so that the host's exception is the one failure left. It is
    // thrown at the length query, which comes after the header has been read.
    testing::resetFaults();
    stream.beforeCall = [](const std::string& operation) {
        if (operation == "length") {
            throw std::logic_error("host failure");
        }
    };
    EXPECT_THROW(analyzer.identify(&stream, nullptr), std::logic_error);
    // Width 2 proves the header was read and stored before the throw, so the resource check below
    // covers a header that had to be released during unwinding.
    EXPECT_EQ(analyzer.lastDescription().width, 2);
    EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
}

TEST(IdentifyByFile, TheLatestIdentificationWins) {
    TempDir dir;
    RecordingStream first(testing::writeImage(dir, "first", "NCOLS 2\nNROWS 2\n", testing::patternBytes(4, 1)));
    // 3 columns, 1 row and 3 bands make 9 bytes. Width and band count both differ from the first
    // image's 2 and 1, so values left over from it would show.
    RecordingStream second(
        testing::writeImage(dir, "second", "NCOLS 3\nNROWS 1\nNBANDS 3\n", testing::patternBytes(9, 2)));
    GeoSpotAnalyzer analyzer;
    ASSERT_EQ(analyzer.identify(&first, nullptr), kaRecognised);
    ASSERT_EQ(analyzer.identify(&second, nullptr), kaRecognised);
    EXPECT_EQ(analyzer.lastHeaderPath(), dir.path("second.hdr"));
    EXPECT_EQ(analyzer.lastDescription().width, 3);
    EXPECT_EQ(analyzer.lastDescription().bandCount, 3);
}

}  // namespace
}  // namespace kaspotrd
