// The reader object and its open: the copies it takes, relayed operations, band orders, resolutions and tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "reader/geospot_reader.h"
#include "support/fault_injection.h"
#include "support/reader_harness.h"
#include "support/reserved_record.h"

namespace kaspotrd {
namespace {

using testing::ReaderHarness;
using testing::StreamCall;

std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    // Copying the bytes reads the float's representation without the undefined behaviour of a
    // pointer cast.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint32_t tagWord(KaFileReader& reader, std::uint32_t tag) {
    // The odd starting value exposes a getTag that answers 1 without writing the word. The check
    // is an EXPECT because gtest's ASSERT macros need a function returning void. The result keeps
    // only 32 bits, so tag 320, which carries an address, is read directly by the tests instead.
    KaWord word = 0xDEAD;
    EXPECT_EQ(reader.getTag(tag, &word), 1) << "tag " << tag;
    return static_cast<std::uint32_t>(word);
}

std::vector<std::uint8_t> firstBytes(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    // The caller must keep count within bytes.size(), since the iterator is not checked.
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

TEST(CreateReader, CopiesTheLatestIdentificationAndOutlivesTheAnalyzer) {
    ReaderHarness image("NCOLS 4\nNROWS 2\n", testing::patternBytes(8, 1));
    ASSERT_EQ(image.identified, 2);
    std::string before = testing::describe(image.reader->currentDescription());

    // Another analyzer makes a reader, then identifies another image and is destroyed.
    testing::RecordingStream other(testing::writeImage(image.dir, "other", "NCOLS 2\nNROWS 1\n", {1, 2}));
    auto analyzer = std::make_unique<GeoSpotAnalyzer>();
    ASSERT_EQ(analyzer->identify(&image.stream, nullptr), kaRecognised);
    std::unique_ptr<KaFileReader, KaReleaser> second(analyzer->createReader(&image.stream));
    // The analyzer now holds a 2 by 1 image while second was made for the 4 by 2 one. If the
    // reader referred to the analyzer's record instead of copying it, the open and the four-byte
    // row below would go wrong, all the more after the analyzer is destroyed.
    ASSERT_EQ(analyzer->identify(&other, nullptr), kaRecognised);
    analyzer.reset();

    EXPECT_EQ(testing::describe(image.reader->currentDescription()), before);
    ASSERT_EQ(second->open(0), 1);
    std::vector<std::uint8_t> row(4);
    ASSERT_EQ(second->readRow(0, row.data()), 1);
    EXPECT_EQ(row, firstBytes(testing::patternBytes(8, 1), 4));
}

TEST(CreateReader, ReaderOfAnAnalyzerThatIdentifiedNoFileDoesNotOpen) {
    testing::TempDir dir;
    testing::RecordingStream stream(testing::writeImage(dir, "scene", "NCOLS 2\nNROWS 1\n", {1, 2}));
    GeoSpotAnalyzer analyzer;
    // Given a name as its second argument, identify answers kaRecognised as it does for a file,
    // but the reader made afterwards refuses to open. So a recognised answer alone does not
    // promise a reader that opens, and createReader still returns an object rather than null.
    ASSERT_EQ(analyzer.identify(&stream, "GeoSPOT"), kaRecognised);
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer.createReader(&stream));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->open(0), 0);
}

TEST(Reader, RelaysPassThroughsUnchangedAndItsDestructorCallsNoStreamOperation) {
    ReaderHarness image("NCOLS 2\nNROWS 1\n", {1, 2});
    // Both answers differ from what a reader would give by itself, so a value made up in the
    // reader instead of relayed would show.
    image.stream.relayBAnswer = 0;
    image.stream.relayAAnswer = 0xABCD;
    EXPECT_EQ(image.reader->passB(), 0) << "the stream's answer, not the default 1";
    EXPECT_EQ(image.reader->passA(17, 42), KaWord{0xABCD});
    image.reader->passC();
    // An entry holds the operation, its arguments and its answer; relayC has no answer and is
    // recorded with 0. Comparing the whole list also proves the order and that no extra call was
    // made.
    std::vector<StreamCall> want = {{"relayB", {}, 0}, {"relayA", {17, 42}, 0xABCD}, {"relayC", {}, 0}};
    EXPECT_EQ(image.stream.calls, want);

    // Clearing the log first means that whatever appears in it afterwards comes from the
    // destructor.
    image.stream.calls.clear();
    image.reader.reset();
    EXPECT_TRUE(image.stream.calls.empty());
}

TEST(Reader, ReservedPositionsAnswerDefaultsAndChangeNothing) {
    ReaderHarness image("NCOLS 3\nNROWS 2\nNBANDS 3\nBAND_RGB 321\n", testing::patternBytes(18, 4));
    ASSERT_EQ(image.open(), 1);
    KaFileReader& host = *image.reader;
    // The rows are read once before and once after the reserved calls. Reading starts at row 0,
    // which goes back to the start of the image, so the two passes must match unless a reserved
    // call altered the reader.
    std::vector<std::vector<std::uint8_t>> before = image.readRows(2, 9);
    EXPECT_EQ(host.reserved6(), 0);
    EXPECT_EQ(host.reserved7(), 0);
    EXPECT_EQ(host.reserved8(5), 0);
    EXPECT_EQ(host.reserved10(1, 2), 0);
    EXPECT_EQ(host.reserved12(1, 2), 0);
    EXPECT_EQ(host.reserved13(1, 2, 3), 0);
    EXPECT_EQ(host.reserved14(1, 2), 0);
    EXPECT_EQ(host.reserved15(9), 0);
    KaWordPair pair = testing::reserved16Record(host);
    EXPECT_EQ(pair.first, 0u);
    EXPECT_EQ(pair.second, 0u);
    EXPECT_EQ(image.readRows(2, 9), before);
}

TEST(Open, StreamThatDoesNotOpenEndsItBeforeTheHeaderIsLookedAt) {
    ReaderHarness image("NCOLS 2\nNROWS 1\n", {1, 2});
    // With the header gone as well, there are two reasons to refuse. The log with its single open
    // call shows that the stream's refusal ends the attempt first, and the description must be
    // left as it was.
    std::remove(image.dir.path("scene.hdr").c_str());
    image.stream.openAnswer = 0;
    std::string before = testing::describe(image.reader->currentDescription());
    EXPECT_EQ(image.open(), 0);
    std::vector<StreamCall> want = {{"open", {0}, 0}};
    EXPECT_EQ(image.stream.calls, want);
    EXPECT_EQ(testing::describe(image.reader->currentDescription()), before);

    image.stream.openAnswer = 1;
    EXPECT_EQ(image.open(), 0) << "now the missing header matters";
}

TEST(Open, BandOrderCodesSetTheReadOrder) {
    // Three one-column bands stored as 10, 20, 30: the delivered triplet shows which band went where.
    struct Case {
        const char* bandRgb;  // the header line, or empty
        std::int32_t wantOpen;
        std::vector<std::uint8_t> wantTriplet;
    };
    // Codes 1 and 3 act as short forms of 123 and 321, while 2, 132 and 0 refuse the open. With
    // 321, red is taken from the third stored band, so 10, 20, 30 arrives as 30, 20, 10.
    const Case cases[] = {
        {"BAND_RGB 123\n", 1, {10, 20, 30}},
        {"BAND_RGB 1\n", 1, {10, 20, 30}},
        {"BAND_RGB 321\n", 1, {30, 20, 10}},
        {"BAND_RGB 3\n", 1, {30, 20, 10}},
        {"", 1, {10, 20, 30}},  // no BAND_RGB: the bands in file order
        {"BAND_RGB 2\n", 0, {}},
        {"BAND_RGB 132\n", 0, {}},
        {"BAND_RGB 0\n", 0, {}},
    };
    for (const Case& c : cases) {
        testing::FaultScope faults;
        {
            ReaderHarness image(std::string("NCOLS 1\nNROWS 1\nNBANDS 3\n") + c.bandRgb, {10, 20, 30});
            ASSERT_EQ(image.open(), c.wantOpen) << c.bandRgb;
            // Three blocks are expected for the refused codes too, so the band buffers are made
            // before the band order is judged, and a refusal does not release them. The reader's
            // destructor does, which the check after the block confirms.
            EXPECT_EQ(testing::liveResources().blocks, 3) << "the band buffers stay until destruction";
            if (c.wantOpen == 1) {
                const std::vector<std::vector<std::uint8_t>> wantRows = {c.wantTriplet};
                EXPECT_EQ(image.readRows(1, 3), wantRows) << c.bandRgb;
            } else {
                EXPECT_TRUE(image.readRows(1, 3).empty());
            }
        }
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << c.bandRgb;
    }
}

TEST(Open, ReadsTheColourTableForOneBandOnly) {
    ReaderHarness one("NCOLS 1\nNROWS 1\nBAND_RGB 2\n", {7});  // BAND_RGB is not looked at for one band
    ASSERT_EQ(one.open(), 1);
    EXPECT_EQ(one.stream.callsOf("pathName").size(), 2u) << "the .clr, then the .pal beside the image";
    // With no colour file to be found, the table still gets 256 entries, and entry 200 has red
    // 200, equal to its index.
    EXPECT_EQ(one.reader->currentDescription().colorCount, 256);
    EXPECT_EQ(one.reader->currentDescription().colorTable[200].red, 200);

    // With three bands the colour files are not even asked for, so no path is requested from the
    // stream and the count of colours stays 0.
    ReaderHarness three("NCOLS 1\nNROWS 1\nNBANDS 3\n", {1, 2, 3});
    ASSERT_EQ(three.open(), 1);
    EXPECT_TRUE(three.stream.callsOf("pathName").empty());
    EXPECT_EQ(three.reader->currentDescription().colorCount, 0);
}

TEST(Open, OnlyOneAndThreeBandsCanBeDelivered) {
    for (int bands : {0, 2, 4, -1}) {
        testing::FaultScope faults;
        {
            std::string header = "NCOLS 2\nNROWS 1\nNBANDS " + std::to_string(bands) + "\n";
            // One row of two samples per band: 4 bands give 8 bytes. The count is held at 0 or
            // more before the cast, because -1 would otherwise become a huge unsigned size.
            std::size_t size = static_cast<std::size_t>(std::max(bands, 0)) * 2;
            ReaderHarness image(header, testing::patternBytes(size, 1));
            EXPECT_EQ(image.open(), 0) << bands << " bands";
            // The failed open left its own calls in the log; without them, an empty log speaks for
            // readRow alone.
            image.stream.calls.clear();
            std::vector<std::uint8_t> row(64);
            EXPECT_EQ(image.reader->readRow(0, row.data()), 0);
            EXPECT_TRUE(image.stream.calls.empty()) << "a reader that is not open calls no stream operation";
            // The tags come from the description, so they are answered although the open was
            // refused. Photometric 2 is also what 0 and -1 bands give, not just counts above one.
            EXPECT_EQ(tagWord(*image.reader, 262), 2u) << "photometric RGB for " << bands << " bands";
        }
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{});
    }
}

TEST(Open, SecondOpenReplacesTheBandBuffers) {
    testing::FaultScope faults;
    ReaderHarness image("NCOLS 2\nNROWS 1\nNBANDS 3\n", testing::patternBytes(6, 3));
    ASSERT_EQ(image.open(), 1);
    ASSERT_EQ(image.open(), 1);
    // Three and not six: the buffers of the first open are released when the second makes its own.
    EXPECT_EQ(testing::liveResources().blocks, 3);
    EXPECT_EQ(image.readRows(2, 6).size(), 1u);
}

TEST(Open, HeaderChangedSinceIdentificationChangesOnlyTheKeysReadAtOpen) {
    ReaderHarness image("NCOLS 2\nNROWS 1\nNBANDS 3\n", {1, 2, 3, 4, 5, 6});
    // The sizes of 9 must be ignored, because the width and height stay those of the
    // identification; taking them would make the reader run past the six bytes of the image. The
    // band order, pixel sizes and unit are taken from this new text.
    image.dir.write("scene.hdr", "NCOLS 9\nNROWS 9\nNBANDS 3\nBAND_RGB 321\nXDIM 2\nYDIM 2\nMAPUNITS inches\n");
    ASSERT_EQ(image.open(), 1);
    EXPECT_EQ(tagWord(*image.reader, 256), 2u);
    EXPECT_EQ(tagWord(*image.reader, 296), 2u);
    // The bands are stored as {1, 2}, {3, 4} and {5, 6}. In the order 321 the first column gives
    // 5, 3, 1 and the second 6, 4, 2.
    const std::vector<std::vector<std::uint8_t>> wantRows = {{5, 3, 1, 6, 4, 2}};
    EXPECT_EQ(image.readRows(1, 6), wantRows);
}

TEST(Open, FileErrorAndMemoryExhaustionAnswerZeroOtherExceptionsPass) {
    for (testing::OsCall failing : {testing::OsCall::queryLength, testing::OsCall::allocateZeroed}) {
        testing::FaultScope faults;
        {
            ReaderHarness image("NCOLS 2\nNROWS 1\nNBANDS 3\n", testing::patternBytes(6, 3));
            // Armed once the harness exists, so that identification is over and the fault falls in
            // the open.
            testing::failNthCall(failing, 1);
            EXPECT_EQ(image.open(), 0) << testing::osCallName(failing);
        }
        EXPECT_EQ(testing::liveResources(), testing::LiveResources{}) << testing::osCallName(failing);
    }
    // One band is needed here: a three-band open asks for no colour file, so the pathName call
    // that throws would not be made.
    ReaderHarness image("NCOLS 2\nNROWS 1\n", {1, 2});
    image.stream.beforeCall = [](const std::string& operation) {
        if (operation == "pathName") {
            throw std::logic_error("host failure");
        }
    };
    EXPECT_THROW(image.open(), std::logic_error);
    // Memory exhaustion in the module's own allocation is turned into 0 above, but the same
    // exception type thrown by the stream's open reaches the host. The call to the stream must
    // therefore stay outside the part of the open that catches it.
    image.stream.beforeCall = [](const std::string& operation) {
        if (operation == "open") {
            throw std::bad_alloc();  // not caught from the stream's own open
        }
    };
    EXPECT_THROW(image.open(), std::bad_alloc);
}

TEST(Open, KeepsWhyTheLatestOpenRefused) {
    struct Case {
        const char* name;
        const char* header;         // of the image identified; the header file is then replaced by writtenHeader
        const char* writtenHeader;  // null: the header file is removed before open
        std::int32_t streamOpens;
        testing::OsCall failing;  // failed once during open when failNth is set
        int failNth;
        OpenRefusal want;
    };
    const std::string three = "NCOLS 1\nNROWS 1\nNBANDS 3\n";
    // Where failNth is 0 nothing is armed, and the mapView in that row has no effect. Replacement
    // headers such as "NBANDS 2" can leave out the sizes, since those were fixed at
    // identification. The last case fails the second allocation, so the open has to give up with
    // one band buffer already made.
    const Case cases[] = {
        {"opened", "NCOLS 1\nNROWS 1\n", "NCOLS 1\nNROWS 1\n", 1, testing::OsCall::mapView, 0, OpenRefusal::none},
        {"stream refused", "NCOLS 1\nNROWS 1\n", "NCOLS 1\nNROWS 1\n", 0, testing::OsCall::mapView, 0,
         OpenRefusal::streamRefused},
        {"header gone", "NCOLS 1\nNROWS 1\n", nullptr, 1, testing::OsCall::mapView, 0, OpenRefusal::headerNotLoaded},
        {"two bands", "NCOLS 1\nNROWS 1\nNBANDS 2\n", "NBANDS 2\n", 1, testing::OsCall::mapView, 0,
         OpenRefusal::layoutRefused},
        {"band order", "NCOLS 1\nNROWS 1\nNBANDS 3\n", "BAND_RGB 2\n", 1, testing::OsCall::mapView, 0,
         OpenRefusal::unknownBandOrder},
        {"header length", "NCOLS 1\nNROWS 1\n", "NCOLS 1\nNROWS 1\n", 1, testing::OsCall::queryLength, 1,
         OpenRefusal::fileError},
        {"band buffers", "NCOLS 1\nNROWS 1\nNBANDS 3\n", "NBANDS 3\n", 1, testing::OsCall::allocateZeroed, 2,
         OpenRefusal::outOfMemory},
    };
    for (const Case& c : cases) {
        testing::FaultScope faults;
        std::string header = c.header;
        ReaderHarness image(header, testing::patternBytes(header.find("NBANDS") == std::string::npos ? 1 : 3, 1));
        if (c.writtenHeader == nullptr) {
            std::remove(image.dir.path("scene.hdr").c_str());
        } else {
            image.dir.write("scene.hdr", c.writtenHeader);
        }
        image.stream.openAnswer = c.streamOpens;
        if (c.failNth > 0) {
            // The identification is done by now, so the count of calls starts with the open.
            testing::failNthCall(c.failing, c.failNth);
        }
        EXPECT_EQ(image.open(), c.want == OpenRefusal::none ? 1 : 0) << c.name;
        EXPECT_EQ(image.reader->lastOpenRefusal(), c.want) << c.name;

        if (c.want == OpenRefusal::layoutRefused) {
            continue;  // the layout is the identification's, which no second open changes
        }
        // Every obstacle is removed before the second attempt, which must succeed and also set the
        // reason back to none. A reason left over from the first attempt would mislead a caller
        // that asks after a successful open.
        testing::resetFaults();
        image.dir.write("scene.hdr", header);
        image.stream.openAnswer = 1;
        EXPECT_EQ(image.open(), 1) << c.name << ", opened again";
        EXPECT_EQ(image.reader->lastOpenRefusal(), OpenRefusal::none) << c.name;
    }
}

struct ResolutionCase {
    const char* keys;
    double wantX;
    double wantY;
    std::int32_t wantUnit;
};

// A resolution is 1 divided by the pixel size, then multiplied by 0.01 for meters or by one
// twelfth for feet. YDIM 10 in meters gives 0.1 and then 0.001 pixels per centimetre, unit 3; feet
// and inches give unit 2, and anything else unit 1.
TEST(Open, ComputesResolutionsAndTheirUnit) {
    const double infinity = std::numeric_limits<double>::infinity();
    // A missing pixel size falls back to 1 over the image's extent: 1/2000 for x and 1/1500 for y,
    // with no unit factor. The unit follows y: with XDIM alone it is 1 even though x was converted
    // from meters, and with YDIM alone it is 3.
    const ResolutionCase cases[] = {
        {"XDIM 10\nYDIM 10\nMAPUNITS meters\n", 0.001, 0.001, 3},
        {"XDIM 0.5\nYDIM 0.5\nMAPUNITS feet\n", 0.16666666666666666, 0.16666666666666666, 2},
        {"XDIM 2\nYDIM 2\nMAPUNITS inches\n", 0.5, 0.5, 2},
        {"", 0.0005, 0.0006666666666666666, 1},
        {"XDIM 10\nMAPUNITS meters\n", 0.001, 0.0006666666666666666, 1},
        {"YDIM 10\nMAPUNITS meters\n", 0.0005, 0.001, 3},
        {"YDIM 10\nMAPUNITS parsecs\n", 0.0005, 0.1, 1},
        {"XDIM 10\nYDIM 10\nMAPUNITS METERS\n", 0.001, 0.001, 3},
        {"XDIM 10\nYDIM 10\nMAPUNITS Meters\r\n", 0.001, 0.001, 3},
        {"XDIM 10\nYDIM 10\nMAPUNITS meter\n", 0.1, 0.1, 1},  // another word: pixels per map unit
        {"XDIM 10\nYDIM 10\nMAPUNITS metres\n", 0.1, 0.1, 1},
        {"XDIM 10\nYDIM 10\nMAPUNITS m\n", 0.1, 0.1, 1},
        {"XDIM 10\nYDIM 10\n", 0.1, 0.1, 1},
        {"XDIM 3\nYDIM 4\nMAPUNITS feet\n", (1.0 / 3) * 0.08333333333333333, 0.25 * 0.08333333333333333, 2},
        {"XDIM 0\nYDIM 1\n", infinity, 1.0, 1},
        {"XDIM nothing\nYDIM 4\n", 0.0005, 0.25, 1},  // a key without a number counts as no pixel size
    };
    for (const ResolutionCase& c : cases) {
        ReaderHarness image(std::string("NCOLS 2000\nNROWS 1500\n") + c.keys, {});
        // The stream claims 2000 * 1500 bytes, so the size matches the header without a file of
        // three megabytes being written. The harness identified the image before this was set,
        // hence the second identification and the new reader below.
        image.stream.lengthAnswer = 3000000;
        ASSERT_EQ(image.analyzer.identify(&image.stream, nullptr), kaRecognised);
        image.reader.reset(static_cast<GeoSpotReader*>(image.analyzer.createReader(&image.stream)));
        ASSERT_EQ(image.open(), 1) << c.keys;
        const RasterDescription& d = image.reader->currentDescription();
        // The comparison is exact, so the expected values follow the same steps as the code. For
        // XDIM 3 in feet the reciprocal is taken first and then scaled; another order could differ
        // in the last bit.
        EXPECT_EQ(d.xResolution, c.wantX) << c.keys;
        EXPECT_EQ(d.yResolution, c.wantY) << c.keys;
        EXPECT_EQ(d.resolutionUnit, c.wantUnit) << c.keys;
    }
}

TEST(GetTag, AnswersTheNineTagsFromTheDescription) {
    ReaderHarness image("NCOLS 3\nNROWS 2\nXDIM 10\nYDIM 10\nMAPUNITS meters\n", testing::patternBytes(6, 1));
    ASSERT_EQ(image.open(), 1);
    KaFileReader& reader = *image.reader;
    EXPECT_EQ(tagWord(reader, 256), 3u);
    EXPECT_EQ(tagWord(reader, 257), 2u);
    EXPECT_EQ(tagWord(reader, 258), 8u);
    EXPECT_EQ(tagWord(reader, 262), 3u);
    EXPECT_EQ(tagWord(reader, 277), 1u);
    EXPECT_EQ(tagWord(reader, 282), 0x3A83126Fu);  // the float nearest 0.001: 0.0010000000474974513
    EXPECT_EQ(tagWord(reader, 283), floatBits(0.001f));
    EXPECT_EQ(tagWord(reader, 296), 3u);
    KaWord map = 0;
    ASSERT_EQ(reader.getTag(320, &map), 1);
    // The word carries the address of the table inside the reader's description, not a copy, so it
    // must not be used after the reader is gone. Asking twice has to give the same address.
    EXPECT_EQ(reinterpret_cast<const ColorEntry*>(map), image.reader->currentDescription().colorTable.data());
    KaWord again = 0;
    reader.getTag(320, &again);
    EXPECT_EQ(again, map);
    EXPECT_EQ(image.stream.calls.size(), 3u) << "open and two pathName calls; getTag calls the stream for nothing";
}

TEST(GetTag, LeavesUnknownTagsUnanswered) {
    ReaderHarness image("NCOLS 3\nNROWS 2\nNBANDS 3\n", testing::patternBytes(18, 1));
    ASSERT_EQ(image.open(), 1);
    // Ten of these numbers stand directly beside an answered tag, such as 261 and 263 around 262,
    // and would catch a range test used in place of exact matches. The others are 0 and two large
    // values.
    for (std::uint32_t tag : {0u, 255u, 259u, 261u, 263u, 276u, 284u, 295u, 297u, 319u, 321u, 65535u, 0xFFFFFFFFu}) {
        KaWord word = 0x5A5A;
        EXPECT_EQ(image.reader->getTag(tag, &word), 0) << "tag " << tag;
        // A refused tag must leave the caller's word alone, so a host may put its own default
        // there beforehand.
        EXPECT_EQ(word, KaWord{0x5A5A}) << "tag " << tag;
    }
    EXPECT_EQ(tagWord(*image.reader, 262), 2u);
    EXPECT_EQ(tagWord(*image.reader, 277), 3u);
    KaWord map = 0;
    EXPECT_EQ(image.reader->getTag(320, &map), 1) << "answered for three bands too";
}

TEST(GetTag, ConvertsResolutionsToTheNearestFloatAndInfinityBeyondIt) {
    struct Case {
        const char* xdim;
        std::uint32_t wantBits;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // No MAPUNITS is given, so the x resolution is the plain reciprocal: 0.5 gives 2. The sign of
    // a zero survives the division, which is why -0 leads to negative infinity.
    const Case cases[] = {
        {"0", floatBits(infinity)},
        {"-0", floatBits(-infinity)},
        {"1e-300", floatBits(infinity)},  // 1e300 pixels per unit overflows a float
        {"-1e-300", floatBits(-infinity)},
        {"2.938736023187803e-39", floatBits(std::numeric_limits<float>::max())},  // 3.4028235e38 rounds down
        {"0.5", floatBits(2.0f)},
    };
    for (const Case& c : cases) {
        ReaderHarness image(std::string("NCOLS 1\nNROWS 1\nYDIM 1\nXDIM ") + c.xdim + "\n", {0});
        ASSERT_EQ(image.open(), 1) << c.xdim;
        // Tag 282 holds the bits of a float in its word, so bits are compared rather than numbers.
        EXPECT_EQ(tagWord(*image.reader, 282), c.wantBits) << "XDIM " << c.xdim;
    }
}

}  // namespace
}  // namespace kaspotrd
