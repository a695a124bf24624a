// The module as a host meets it: loaded by the system loader, reached only through its two plain exports and the
// public interface header, reading images whose every byte the test knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ios>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <kaspotrd80/interfaces.h>
#include "support/geospot_fixture.h"
#include "support/reserved_record.h"
#include "support/shared_library.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A host stream over a file read whole, noting the name of each operation the module calls.
class FileStream : public KaFileStream {
public:
    // The file must be written before the stream is made: the contents are taken here once, and
    // later changes on disk are not seen.
    explicit FileStream(std::string path) : path_(std::move(path)) {
        std::ifstream file(path_, std::ios::binary);
        contents_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::int32_t open(KaWord mode) override {
        // The mode is part of the note, so a test can check that the reader hands it through
        // unchanged.
        calls.push_back("open " + std::to_string(mode));
        return 1;
    }
    std::int32_t relayB() override {
        calls.push_back("relayB");
        // An arbitrary value that the test expects back from passB, which shows that the answer is
        // relayed and not made up by the module.
        return 7;
    }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        calls.push_back("read");
        // A position beyond the end counts as nothing available; the unsigned subtraction would
        // otherwise wrap to a huge number.
        std::size_t available = position_ < contents_.size() ? contents_.size() - position_ : 0;
        // A read across the end is cut short, and the returned count says so: with 10 bytes left,
        // a request for 64 answers 10.
        std::size_t delivered = std::min<std::size_t>(count, available);
        std::memcpy(buffer, contents_.data() + position_, delivered);
        position_ += delivered;
        return static_cast<std::uint32_t>(delivered);
    }
    std::int32_t seek(std::int32_t offset, std::int32_t origin) override {
        calls.push_back("seek");
        // Origin 0 counts from the start and any other value from the current position. The sum is
        // signed and 64 bits wide, so a negative offset works: from 100, an offset of -20 leads to
        // 80.
        position_ = static_cast<std::size_t>((origin == 0 ? 0 : static_cast<std::int64_t>(position_)) + offset);
        return 1;
    }
    void relayC() override { calls.push_back("relayC"); }
    KaWord relayA(KaWord first, KaWord second) override {
        calls.push_back("relayA " + std::to_string(first) + " " + std::to_string(second));
        // The two arguments have different weights, so swapped ones would show: 3 and 4 give 3004,
        // 4 and 3 would give 4003.
        return first * 1000 + second;
    }
    std::uint32_t length() override {
        calls.push_back("length");
        return static_cast<std::uint32_t>(contents_.size());
    }
    const char* pathName() override {
        calls.push_back("pathName");
        // The pointer belongs to the stream and is valid as long as the stream lives.
        return path_.c_str();
    }

    // Public, so that tests can compare the order of the calls and clear the list between steps.
    std::vector<std::string> calls;

private:
    std::string path_;
    Bytes contents_;
    std::size_t position_ = 0;
};

// Loads the module anew for each test and looks up its two exports, so no test uses module state
// left in the library object of another.
class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = std::make_unique<kaspotrd::testing::SharedLibrary>(KASPOTRD_MODULE_PATH);
        // A fatal failure in SetUp keeps the test body from running, so the bodies may call both
        // functions without checking them.
        ASSERT_TRUE(library_->isLoaded()) << library_->error();
        identify = library_->function<KaModuleIdentifyFunction>(kaModuleIdentifyExport);
        newAnalyzer = library_->function<KaNewFileAnalyzerFunction>(kaNewFileAnalyzerExport);
        ASSERT_NE(identify, nullptr);
        ASSERT_NE(newAnalyzer, nullptr);
    }
    // Runs after the test body has returned, so the analyzers and readers held in its local
    // variables are released while the library is still held.
    void TearDown() override { library_.reset(); }

    KaModuleIdentifyFunction identify = nullptr;
    KaNewFileAnalyzerFunction newAnalyzer = nullptr;
    kaspotrd::testing::TempDir dir;

private:
    std::unique_ptr<kaspotrd::testing::SharedLibrary> library_;
};

// A failed getTag is reported but does not stop the test, and the answer is then the 0 that word
// starts with. The result is cut to 32 bits, so an answer that is an address must be read with
// getTag directly.
std::uint32_t tag(KaFileReader& reader, std::uint32_t number) {
    KaWord word = 0;
    EXPECT_EQ(reader.getTag(number, &word), 1) << "tag " << number;
    return static_cast<std::uint32_t>(word);
}

TEST_F(LoadedModule, AnswersAtEveryPositionOfTheHostsDeclarations) {
    EXPECT_STREQ(identify(kaModuleKindService), "KA Image File Service");
    EXPECT_STREQ(identify(kaModuleKindReader), "KA Image File Reader");
    EXPECT_EQ(identify(2), nullptr);

    std::unique_ptr<KaFileAnalyzer, KaReleaser> analyzer(newAnalyzer());
    ASSERT_NE(analyzer, nullptr);
    // With no stream to look at, the format name alone must be enough for recognition.
    EXPECT_EQ(analyzer->identify(nullptr, "GeoSPOT"), kaRecognised);
    EXPECT_EQ(analyzer->reserved4(1), 0);
    EXPECT_STREQ(analyzer->formatName(), "GeoSPOT");
    EXPECT_STREQ(analyzer->vendorName(), "Brimvale");
    EXPECT_STREQ(analyzer->formatTitle(), "GeoSPOT");
    EXPECT_STREQ(analyzer->fileExtensions()[0], "bil");
    EXPECT_EQ(analyzer->fileExtensions()[1], nullptr);
    EXPECT_NE(std::strstr(analyzer->legalNotice(), "Brimvale"), nullptr);
    // Joined with |, the answers give 0 only when each of them is 0.
    EXPECT_EQ(analyzer->reserved10(1, 2) | analyzer->reserved11(1, 2) | analyzer->reserved12(1, 2), 0);
    EXPECT_EQ(analyzer->reserved13(1) | analyzer->reserved14(1), 0);

    // The smallest useful image: one row of two pixels with the values 1 and 2, checked through
    // readRow below.
    FileStream stream(kaspotrd::testing::writeImage(dir, "scene", "NCOLS 2\nNROWS 1\n", {1, 2}));
    ASSERT_EQ(analyzer->identify(&stream, nullptr), kaRecognised);
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer->createReader(&stream));
    ASSERT_NE(reader, nullptr);
    // Drops the calls made while identifying the image and creating the reader, so the list below
    // starts with the first relayed call.
    stream.calls.clear();
    EXPECT_EQ(reader->passA(3, 4), KaWord{3004});
    EXPECT_EQ(reader->passB(), 7);
    reader->passC();
    // The whole list is compared, so an extra call to the stream would fail as well as a missing
    // or misplaced one.
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"relayA 3 4", "relayB", "relayC"}));
    ASSERT_EQ(reader->open(5), 1);
    // Entries 0 to 2 are the three relayed calls, so index 3 is the first thing open did to the
    // stream.
    EXPECT_EQ(stream.calls[3], "open 5");
    EXPECT_EQ(reader->reserved6() | reader->reserved7() | reader->reserved8(1) | reader->reserved10(1, 2), 0);
    EXPECT_EQ(reader->reserved12(1, 2) | reader->reserved13(1, 2, 3) | reader->reserved14(1, 2) | reader->reserved15(1),
              0);
    KaWordPair pair = kaspotrd::testing::reserved16Record(*reader);
    EXPECT_EQ(pair.first | pair.second, 0u);
    EXPECT_EQ(tag(*reader, 256), 2u);
    std::uint8_t row[2] = {};
    EXPECT_EQ(reader->readRow(0, row), 1);
    EXPECT_EQ(row[1], 2);
    analyzer.reset();  // the reader outlives its analyzer
    EXPECT_EQ(tag(*reader, 257), 1u);
}

TEST_F(LoadedModule, DeliversAOneBandImageWithItsColourTable) {
    const std::uint32_t width = 37;
    const std::uint32_t height = 23;
    // 64 bytes to be skipped and 37 * 23 = 851 pixels, 915 bytes in all. The bytes in front are
    // pattern too, so a reader that ignored SKIPBYTES would deliver wrong rows.
    const Bytes file = kaspotrd::testing::patternBytes(64 + width * height, 11);
    FileStream stream(kaspotrd::testing::writeImage(
        dir, "relief", "NCOLS 37\nNROWS 23\nSKIPBYTES 64\nXDIM 2\nYDIM 4\nMAPUNITS inches\n", file));
    // The table has the image's base name and is written before the reader is created. Each
    // channel follows its own formula, so swapped channels would show.
    dir.write("relief.clr", kaspotrd::testing::colorTableText(
                                [](int i) {
                                    return static_cast<std::uint8_t>(255 - i);
                                },
                                [](int i) {
                                    return static_cast<std::uint8_t>(i / 2);
                                },
                                [](int i) {
                                    return static_cast<std::uint8_t>(i ^ 0x55);
                                }));
    std::unique_ptr<KaFileAnalyzer, KaReleaser> analyzer(newAnalyzer());
    ASSERT_EQ(analyzer->identify(&stream, nullptr), kaRecognised);
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer->createReader(&stream));
    ASSERT_EQ(reader->open(0), 1);

    EXPECT_EQ(tag(*reader, 256), width);
    EXPECT_EQ(tag(*reader, 257), height);
    EXPECT_EQ(tag(*reader, 258), 8u);
    // 3 goes with the colour table here; the three-band image below answers 2 for the same tag.
    EXPECT_EQ(tag(*reader, 262), 3u);
    EXPECT_EQ(tag(*reader, 277), 1u);
    float resolution = 0;
    // The word holds the bit pattern of a float, not a rounded number, so the bits are copied over
    // instead of converted.
    std::uint32_t bits = tag(*reader, 282);
    std::memcpy(&resolution, &bits, sizeof resolution);
    // One pixel every 2 inches is 0.5 pixels per inch; YDIM 4 gives 0.25 in the same way.
    EXPECT_EQ(resolution, 0.5f);
    bits = tag(*reader, 283);
    std::memcpy(&resolution, &bits, sizeof resolution);
    EXPECT_EQ(resolution, 0.25f);
    EXPECT_EQ(tag(*reader, 296), 2u);
    KaWord map = 0;
    // This answer is the address of the table, so the full word is kept instead of going through
    // tag.
    ASSERT_EQ(reader->getTag(320, &map), 1);
    const auto* entries = reinterpret_cast<const std::uint8_t*>(map);
    for (int i = 0; i < 256; ++i) {
        // Entries are four bytes, red, green, blue and a constant 255: entry 10 starts at byte 40
        // and is 245, 5, 95, 255.
        const std::uint8_t want[4] = {static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2),
                                      static_cast<std::uint8_t>(i ^ 0x55), 255};
        ASSERT_EQ(std::memcmp(entries + 4 * i, want, 4), 0) << "colour entry " << i;
    }

    Bytes row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(reader->readRow(static_cast<std::int32_t>(y), row.data()), 1) << "row " << y;
        // Row y starts 64 + 37 * y bytes into the file, so row 2 is bytes 138 to 174.
        ASSERT_EQ(row, Bytes(file.begin() + 64 + y * width, file.begin() + 64 + (y + 1) * width)) << "row " << y;
    }
    // Rows count from 0 to 22, so asking for row 23 must fail.
    EXPECT_EQ(reader->readRow(static_cast<std::int32_t>(height), row.data()), 0) << "past the last row";
}

TEST_F(LoadedModule, DeliversAThreeBandImageStoredBlueGreenRedAsRedGreenBlue) {
    const std::uint32_t width = 41;
    const std::uint32_t height = 17;
    // Three bands of 41 * 17 pixels, 2091 bytes with nothing in front of them.
    const Bytes file = kaspotrd::testing::patternBytes(3 * width * height, 12);
    FileStream stream(
        kaspotrd::testing::writeImage(dir, "scene", "NCOLS 41\nNROWS 17\nNBANDS 3\nBAND_RGB 321\n", file));
    std::unique_ptr<KaFileAnalyzer, KaReleaser> analyzer(newAnalyzer());
    ASSERT_EQ(analyzer->identify(&stream, nullptr), kaRecognised);
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer->createReader(&stream));
    ASSERT_EQ(reader->open(0), 1);
    EXPECT_EQ(tag(*reader, 262), 2u);
    EXPECT_EQ(tag(*reader, 277), 3u);

    Bytes row(3 * width);
    for (std::uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(reader->readRow(static_cast<std::int32_t>(y), row.data()), 1) << "row " << y;
        // Each row is stored as three runs of 41 bytes, in the order that BAND_RGB 321 states. For
        // row 1, blue starts at byte 123, green at 164 and red at 205.
        const std::uint8_t* blue = file.data() + 3 * width * y;
        const std::uint8_t* green = blue + width;
        const std::uint8_t* red = green + width;
        for (std::uint32_t x = 0; x < width; ++x) {
            // The reader must weave the runs into pixels: column 2 of row 1 takes file bytes 207,
            // 166 and 125 and puts them at bytes 6, 7 and 8 of the row.
            const std::uint8_t want[3] = {red[x], green[x], blue[x]};
            ASSERT_EQ(std::memcmp(row.data() + 3 * x, want, 3), 0) << "row " << y << ", column " << x;
        }
    }
}

}  // namespace
