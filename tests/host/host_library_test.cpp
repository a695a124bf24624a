// The host library against the built module: each way loading and opening fail, with its status and a message
// that names the cause; the stream's positions and its guard over the row buffer; the colour table or the ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "host/image_stream.h"
#include "host/module_loader.h"
#include "host/opened_image.h"
#include "host/printable_text.h"
#include "support/geospot_fixture.h"
#include "support/temp_dir.h"

namespace kaspotrd::host {
namespace {

using testing::TempDir;

// Answers null when loading fails. ASSERT macros need a function returning void, so this one only
// records the failure and each caller must stop on null itself.
std::unique_ptr<LoadedModule> loadBuiltModule() {
    Failure failure;
    std::unique_ptr<LoadedModule> module = LoadedModule::load(KASPOTRD_MODULE_PATH, failure);
    EXPECT_NE(module, nullptr) << failure.message;
    return module;
}

TEST(LoadedModule, RefusesWhatIsNoReaderModule) {
    struct Case {
        const char* path;
        const char* wantInMessage;
    };
    // Both cases end in moduleUnusable, so the message alone tells a file that cannot be loaded
    // from a library that is no reader module.
    const Case cases[] = {
        {"no/such/kaspotrd80.so", "cannot load module no/such/kaspotrd80.so"},
        {NOT_A_READER_MODULE_PATH, "is not a KA Image File Reader module"},
    };
    for (const Case& c : cases) {
        // A fresh Failure for each case, so that no status or message is left over from the one
        // before.
        Failure failure;
        EXPECT_EQ(LoadedModule::load(c.path, failure), nullptr) << c.path;
        EXPECT_EQ(failure.status, Status::moduleUnusable) << c.path;
        EXPECT_NE(failure.message.find(c.wantInMessage), std::string::npos)
            << "have \"" << failure.message << "\", want it to hold \"" << c.wantInMessage << "\"";
    }
}

TEST(LoadedModule, FirstExistingFileKeepsTheOrderGiven) {
    TempDir dir;
    // Two files exist, so the answer depends on the order of the list, and "first" is never
    // written, so it must be passed over.
    std::string second = dir.write("second", "x");
    std::string third = dir.write("third", "x");
    EXPECT_EQ(firstExistingFile({dir.path("first"), second, third}), second);
    // When none of the files exists the answer is an empty string, not the last candidate.
    EXPECT_EQ(firstExistingFile({dir.path("first")}), "");
}

TEST(OpenedImage, EachFailureHasItsStatusAndNamesItsCause) {
    std::unique_ptr<LoadedModule> module = loadBuiltModule();
    ASSERT_NE(module, nullptr);
    TempDir dir;
    // 4 x 2 describes 8 bytes and the file has 7.
    testing::writeImage(dir, "short", "NCOLS 4\nNROWS 2\n", testing::patternBytes(7, 1));
    dir.write("headerless.bil", testing::patternBytes(8, 1));
    // Writing a file below it makes folder.bil a directory: it exists, but it is no regular file.
    dir.write("folder.bil/inside", "x");
    // 4 x 2 x 2 is 16 bytes, so the length fits and recognition passes; the band count is refused
    // only at the open.
    testing::writeImage(dir, "two_bands", "NCOLS 4\nNROWS 2\nNBANDS 2\n", testing::patternBytes(16, 1));
    struct Case {
        const char* image;
        Status wantRecognition;
        // Checked only when recognition gives an image; in the other rows it stands at ok and is
        // not used.
        Status wantOpen;
        const char* wantInMessage;
    };
    const Case cases[] = {
        {"missing.bil", Status::imageUnreadable, Status::ok, "cannot open image"},
        {"folder.bil", Status::imageUnreadable, Status::ok, "is not a regular file"},
        {"headerless.bil", Status::notRecognised, Status::ok, "headerless.hdr does not exist"},
        {"short.bil", Status::notRecognised, Status::ok, "does not describe a file of 7 bytes"},
        {"two_bands.bil", Status::ok, Status::openRefused, "NBANDS 2 is neither 1 nor 3"},
    };
    for (const Case& c : cases) {
        Failure failure;
        std::unique_ptr<OpenedImage> image = OpenedImage::recognise(*module, dir.path(c.image), failure);
        EXPECT_EQ(failure.status, c.wantRecognition) << c.image;
        // The same Failure goes through both steps, so the message checks below see the text of
        // the step that failed.
        if (image) {
            EXPECT_FALSE(image->openReader(failure)) << c.image;
            EXPECT_EQ(failure.status, c.wantOpen) << c.image;
        }
        EXPECT_NE(failure.message.find(c.wantInMessage), std::string::npos)
            << "have \"" << failure.message << "\", want it to hold \"" << c.wantInMessage << "\"";
        // The cause may lie in the header, as for headerless.bil, but the message must still name
        // the image the user gave.
        EXPECT_NE(failure.message.find(c.image), std::string::npos) << "the message names no file: " << failure.message;
    }
}

// Headers that the 32-bit length check lets match a tiny file, though a band row they describe is longer than
// the whole file, are refused before the reader's open reserves band buffers of NCOLS bytes; a three-band image
// of few bits per sample, whose band rows take fewer bytes than its columns, still opens.
TEST(OpenedImage, RefusesBandRowsLongerThanTheFileBeforeOpen) {
    std::unique_ptr<LoadedModule> module = loadBuiltModule();
    ASSERT_NE(module, nullptr);
    TempDir dir;
    struct Case {
        const char* base;
        const char* header;
        bool opens;
    };
    // In "two_bits" a band row is 8 x 2 bits, 2 bytes, and three of them fill the 6-byte file. Its
    // 8 columns are more than 6, so a check that compared columns with the file size, in place of
    // band row bytes, would wrongly refuse it.
    const Case cases[] = {
        // 2^29 + 1 columns, the row's bytes given small: 1.5 GiB of band buffers for a file of 6 bytes
        {"few_row_bytes", "NCOLS 536870913\nNROWS 1\nNBANDS 3\nTOTALROWBYTES 6\n", false},
        // 16 rows of 3 x 2^28 bytes and 6 skipped: 3 x 2^32 + 6 bytes, which wraps around to 6
        {"wrapped_length", "NCOLS 268435456\nNROWS 16\nNBANDS 3\nSKIPBYTES 6\n", false},
        {"two_bits", "NCOLS 8\nNROWS 1\nNBANDS 3\nNBITS 2\n", true},
    };
    for (const Case& c : cases) {
        testing::writeImage(dir, c.base, c.header, testing::patternBytes(6, 1));
        Failure failure;
        std::unique_ptr<OpenedImage> image = OpenedImage::recognise(*module, dir.path(c.base) + ".bil", failure);
        // The case counts only if recognition lets the header through; otherwise the later check
        // of the band rows would not be reached.
        ASSERT_NE(image, nullptr) << c.base << " is not recognised: " << failure.message;
        EXPECT_EQ(image->openReader(failure), c.opens) << c.base << ": " << failure.message;
        if (!c.opens) {
            EXPECT_EQ(failure.status, Status::openRefused) << c.base;
            EXPECT_NE(failure.message.find("longer than the whole file of 6 bytes"), std::string::npos)
                << c.base << ": have \"" << failure.message << "\"";
        }
    }
}

// A refused open names what the header says that the module refuses, as "see <header>: <what>".
TEST(OpenedImage, NamesWhatInTheHeaderTheOpenRefuses) {
    std::unique_ptr<LoadedModule> module = loadBuiltModule();
    ASSERT_NE(module, nullptr);
    TempDir dir;
    struct Case {
        const char* base;
        const char* header;
        // Must match what the header describes, or recognition fails first and the open's reason
        // is never produced.
        std::size_t fileBytes;  // as the header describes the file, in 32 bits
        const char* wantReason;
    };
    // Where TOTALROWBYTES is given it sets the file's length, whatever the other keys say:
    // "skip_past_row" is 2 x 4 = 8 bytes and "negative_band_row" 1 x 6. In "skip_past_band" a
    // third of the 6 row bytes is 2, which a skip of 3 exceeds. In "too_wide" NCOLS -4 is read as
    // 4,294,967,292, and three times that is the 12,884,901,876 of the message.
    const Case cases[] = {
        {"band_order", "NCOLS 2\nNROWS 1\nNBANDS 3\nBAND_RGB 2\n", 6, "BAND_RGB 2 is none of 1, 123, 3 and 321"},
        // 2^32 - 4 row bytes and 8 skipped wrap around to 4
        {"negative_row", "NCOLS 4\nNROWS 1\nTOTALROWBYTES -4\nSKIPBYTES 8\n", 4,
         "TOTALROWBYTES -4 and RECORDSKIPBYTES 0 must not be negative"},
        {"skip_past_row", "NCOLS 4\nNROWS 2\nRECORDSKIPBYTES 6\nTOTALROWBYTES 4\n", 8,
         "RECORDSKIPBYTES 6 is longer than the TOTALROWBYTES 4 of a row"},
        {"negative_band_row", "NCOLS 2\nNROWS 1\nNBANDS 3\nBANDROWBYTES -1\nTOTALROWBYTES 6\n", 6,
         "BANDROWBYTES -1 must not be negative"},
        {"skip_past_band", "NCOLS 2\nNROWS 1\nNBANDS 3\nRECORDSKIPBYTES 3\nTOTALROWBYTES 6\n", 6,
         "RECORDSKIPBYTES 3 is longer than a third of the TOTALROWBYTES 6 of a row"},
        {"too_wide", "NCOLS -4\nNROWS 1\nNBANDS 3\nBANDROWBYTES 0\nTOTALROWBYTES 0\n", 0,
         "NCOLS -4 makes three-band rows of 12884901876 bytes, longer than any row may be"},
    };
    for (const Case& c : cases) {
        std::string path = testing::writeImage(dir, c.base, c.header, testing::patternBytes(c.fileBytes, 1));
        Failure failure;
        std::unique_ptr<OpenedImage> image = OpenedImage::recognise(*module, path, failure);
        ASSERT_NE(image, nullptr) << c.base << " is not recognised: " << failure.message;
        EXPECT_FALSE(image->openReader(failure)) << c.base;
        EXPECT_EQ(failure.status, Status::openRefused) << c.base;
        // The closing bracket is left out, so the test does not fix what follows the reason.
        std::string want = "the module refused to open " + path + " (see " + dir.path(c.base) + ".hdr: " + c.wantReason;
        EXPECT_NE(failure.message.find(want), std::string::npos)
            << "have \"" << failure.message << "\", want it to hold \"" << want << "\"";
    }
}

// The delivered row's size is what the module writes: guarded to it, the row is delivered, its last byte is
// written and the bytes after it are not.
TEST(OpenedImage, AnswersTheBytesTheModuleDeliversForEachRow) {
    std::unique_ptr<LoadedModule> module = loadBuiltModule();
    ASSERT_NE(module, nullptr);
    TempDir dir;
    struct Case {
        const char* base;
        const char* header;
        std::size_t fileBytes;
    };
    // "four_bits" has 5 x 4 = 20 bits to a row, which count as 2 whole bytes, so two rows take 4.
    // "three_bands_padded" is a single row of 13 bytes, given by TOTALROWBYTES, with a skip and
    // band padding inside it.
    const Case cases[] = {
        {"plain", "NCOLS 4\nNROWS 2\n", 8},
        {"padded", "NCOLS 4\nNROWS 2\nTOTALROWBYTES 6\n", 12},
        {"record_skip", "NCOLS 4\nNROWS 2\nRECORDSKIPBYTES 2\nTOTALROWBYTES 6\n", 12},
        {"shorter_than_columns", "NCOLS 4\nNROWS 2\nTOTALROWBYTES 3\n", 6},
        {"four_bits", "NCOLS 5\nNROWS 2\nNBITS 4\n", 4},
        {"three_bands", "NCOLS 2\nNROWS 2\nNBANDS 3\n", 12},
        {"three_bands_padded", "NCOLS 2\nNROWS 1\nNBANDS 3\nRECORDSKIPBYTES 1\nBANDROWBYTES 4\nTOTALROWBYTES 13\n", 13},
    };
    // The longest file has 13 bytes, so the count from 1 never wraps round to this value, and a 0
    // in the row means that nothing was stored there.
    constexpr std::uint8_t unwritten = 0;  // the file's bytes count from 1
    constexpr std::size_t beyond = 4;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(c.fileBytes);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
        Failure failure;
        std::unique_ptr<OpenedImage> image =
            OpenedImage::recognise(*module, testing::writeImage(dir, c.base, c.header, bytes), failure);
        ASSERT_NE(image, nullptr) << c.base << " is not recognised: " << failure.message;
        ASSERT_TRUE(image->openReader(failure)) << c.base << ": " << failure.message;
        // The answer is optional and must hold a value before it is dereferenced below.
        ASSERT_TRUE(image->deliveredRowBytes()) << c.base;
        std::uint32_t delivered = *image->deliveredRowBytes();
        // Also keeps row[delivered - 1] below from indexing before the start of the row.
        ASSERT_GT(delivered, 0u) << c.base;
        std::vector<std::uint8_t> row(delivered + beyond, unwritten);
        // The stream refuses a read that would run past this size, so a size answered too small
        // makes readRow fail. The guard sees only what is read through the stream, so the four
        // bytes beyond it catch bytes the module writes there in another way, such as when it
        // joins bands.
        image->stream().guardBuffer(row.data(), delivered);
        ASSERT_TRUE(image->readRow(0, row.data())) << c.base << ": not delivered into " << delivered << " bytes";
        // Catches a size answered too large: its last byte would still be 0.
        EXPECT_NE(row[delivered - 1], unwritten) << c.base << ": the last of " << delivered << " bytes is not written";
        EXPECT_EQ(std::count(row.begin() + delivered, row.end(), unwritten), beyond)
            << c.base << ": written past " << delivered << " bytes";
    }
}

// Three different functions, so that swapped channels show: index 10 gives 245, 5 and 7.
std::uint8_t redOf(int index) { return static_cast<std::uint8_t>(255 - index); }
std::uint8_t greenOf(int index) { return static_cast<std::uint8_t>(index / 2); }
std::uint8_t blueOf(int) { return 7; }

TEST(OpenedImage, LendsTheColourTableOrTheGreyRamp) {
    std::unique_ptr<LoadedModule> module = loadBuiltModule();
    ASSERT_NE(module, nullptr);
    TempDir dir;
    testing::writeImage(dir, "plain", "NCOLS 4\nNROWS 2\n", testing::patternBytes(8, 1));
    // The same header and pixels as "plain", so the .clr file is the only cause of a different
    // palette.
    testing::writeImage(dir, "coloured", "NCOLS 4\nNROWS 2\n", testing::patternBytes(8, 1));
    dir.write("coloured.clr", testing::colorTableText(redOf, greenOf, blueOf));
    for (const char* name : {"plain.bil", "coloured.bil"}) {
        Failure failure;
        std::unique_ptr<OpenedImage> image = OpenedImage::recognise(*module, dir.path(name), failure);
        ASSERT_NE(image, nullptr) << failure.message;
        ASSERT_TRUE(image->openReader(failure)) << failure.message;
        EXPECT_EQ(image->tags().width, 4u);
        EXPECT_EQ(image->tags().height, 2u);
        // A reference lent by the image, so it must not be used after the image is gone.
        const Palette& palette = image->palette();
        bool coloured = std::strcmp(name, "coloured.bil") == 0;
        // Without a colour file the palette is the grey ramp; with one it must be the file's
        // table.
        EXPECT_EQ(isGreyRamp(palette), !coloured) << name;
        if (coloured) {
            EXPECT_EQ(palette[10].red, 245);
            EXPECT_EQ(palette[10].green, 5);
            EXPECT_EQ(palette[10].blue, 7);
        }
    }
}

TEST(OpenedImage, DeliversRowsAsStored) {
    std::unique_ptr<LoadedModule> module = loadBuiltModule();
    ASSERT_NE(module, nullptr);
    TempDir dir;
    // Three rows of 5 bytes without padding, so row 1 must be bytes 5 to 9.
    std::vector<std::uint8_t> bytes = testing::patternBytes(3 * 5, 2);
    testing::writeImage(dir, "scene", "NCOLS 5\nNROWS 3\n", bytes);
    Failure failure;
    std::unique_ptr<OpenedImage> image = OpenedImage::recognise(*module, dir.path("scene.bil"), failure);
    ASSERT_NE(image, nullptr) << failure.message;
    ASSERT_TRUE(image->openReader(failure)) << failure.message;
    std::vector<std::uint8_t> row(5);
    for (std::uint32_t number = 0; number < 3; ++number) {
        ASSERT_TRUE(image->readRow(number, row.data())) << number;
        EXPECT_EQ(row, std::vector<std::uint8_t>(bytes.begin() + 5 * number, bytes.begin() + 5 * (number + 1)));
    }
}

TEST(ImageStream, SeeksAndPlacesAtAnyOffsetAndReadsWhatIsThere) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = testing::patternBytes(100, 3);
    Failure failure;
    std::unique_ptr<ImageStream> stream = ImageStream::openFile(dir.write("a.bil", bytes), failure);
    ASSERT_NE(stream, nullptr) << failure.message;
    EXPECT_EQ(stream->size(), 100u);
    EXPECT_EQ(stream->length(), 100u);
    EXPECT_EQ(stream->open(0), 1);
    std::uint8_t got[8] = {};
    EXPECT_EQ(stream->seek(90, kaSeekFromStart), 0);
    // Reads bytes 90 to 97, which leaves 98 and 99 for the short read that follows.
    EXPECT_EQ(stream->read(got, 8), 8u);
    EXPECT_EQ(got[0], bytes[90]);
    EXPECT_EQ(stream->read(got, 8), 2u) << "two bytes are left";
    // The short read ended at 100, so this goes back exactly to the start, which is still allowed.
    EXPECT_EQ(stream->seek(-100, kaSeekFromCurrent), 0);
    EXPECT_EQ(stream->read(got, 1), 1u);
    EXPECT_EQ(got[0], bytes[0]);
    // The position is 1 after the last read, so this would give -1. A seek answers 0 when it
    // succeeds and -1 when it is refused.
    EXPECT_EQ(stream->seek(-2, kaSeekFromCurrent), -1) << "before the start";
    // 2^33 does not fit in 32 bits; cut down to them it would be 0, and the read would deliver
    // eight bytes from the start.
    stream->placeAt(std::uint64_t{1} << 33);
    EXPECT_EQ(stream->read(got, 8), 0u) << "past the end of the file";
    // Being past the end is no lasting state: the next placement reads normally.
    stream->placeAt(50);
    EXPECT_EQ(stream->read(got, 1), 1u);
    EXPECT_EQ(got[0], bytes[50]);
}

// Small reads come from the read ahead, larger ones straight from the file: in any order and mixed, each
// answers exactly the file's bytes at the position, short only at the end of the file.
TEST(ImageStream, EveryReadAnswersTheFilesBytesWhereverTheReadAheadStands) {
    constexpr std::uint64_t ahead = ImageStream::aheadBytes;
    // One byte below the limit, the longest read that still counts as small; a read of
    // smallReadBytes is already large.
    constexpr std::uint32_t small = ImageStream::smallReadBytes - 1;
    constexpr std::uint32_t large = ImageStream::smallReadBytes;
    // Longer than two full read aheads, so the buffer has to be filled more than once and its last
    // filling can be partial.
    const std::uint64_t fileSize = 2 * ahead + 1000;
    struct Case {
        std::uint64_t at;  // where the read starts
        std::uint32_t count;
        const char* what;
    };
    // The order matters: the cases share one stream, and each starts with the read ahead as the
    // one before left it. Moving or removing a case changes what the later ones exercise.
    const Case cases[] = {
        {0, 3, "fills the read ahead"},
        {3, 8000, "from within it"},
        {ahead - 100, small, "across its end"},
        {10, 20, "back before it: filled again"},
        {ahead + 7, large, "a large read, straight from the file"},
        {ahead + 7 + large, small, "a small read after it"},
        {ahead + 9, 40, "inside what the large read took, held ahead from before it"},
        {fileSize - 500, small, "across the end of the file: short"},
        {fileSize - 10, 10, "the last bytes"},
        {fileSize, 5, "at the end: nothing"},
        {fileSize + 4096, 5, "past the end: nothing"},
        {1, large + 5, "a large read from the start"},
    };
    TempDir dir;
    std::vector<std::uint8_t> bytes = testing::patternBytes(fileSize, 11);
    Failure failure;
    std::unique_ptr<ImageStream> stream = ImageStream::openFile(dir.write("a.bil", bytes), failure);
    ASSERT_NE(stream, nullptr) << failure.message;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> got(c.count, 0);
        stream->placeAt(c.at);
        std::uint32_t answered = stream->read(got.data(), c.count);
        // Tested first because the subtraction is unsigned: for a start past the end it would wrap
        // to a huge count and not give 0.
        std::uint64_t left = c.at < fileSize ? fileSize - c.at : 0;
        auto expected = static_cast<std::uint32_t>(std::min<std::uint64_t>(c.count, left));
        ASSERT_EQ(answered, expected) << c.what;
        // For a start past the end the pointer stops at the end of the vector, since forming one
        // beyond it is undefined; the count compared is then 0.
        EXPECT_EQ(std::memcmp(got.data(), bytes.data() + std::min(c.at, fileSize), expected), 0) << c.what;
        if (expected > 0) {
            // One more byte read without a new placement shows that the position moved by exactly
            // the bytes answered, whether they came from the read ahead or straight from the file.
            // At the end of the file it must answer 0.
            std::uint8_t next = 0;
            EXPECT_EQ(stream->read(&next, 1), c.at + expected < fileSize ? 1u : 0u) << c.what << ": position";
            if (c.at + expected < fileSize) {
                EXPECT_EQ(next, bytes[c.at + expected]) << c.what << ": position";
            }
        }
    }
}

TEST(ImageStream, RefusesAReadThatWouldRunPastTheGuardedBuffer) {
    TempDir dir;
    Failure failure;
    std::unique_ptr<ImageStream> stream =
        ImageStream::openFile(dir.write("a.bil", testing::patternBytes(64, 3)), failure);
    ASSERT_NE(stream, nullptr) << failure.message;
    std::vector<std::uint8_t> buffer(16);
    stream->guardBuffer(buffer.data(), buffer.size());
    // 4 + 13 is 17, one past the 16 guarded bytes. The read is refused whole, not shortened, and
    // its count is kept for refusedCount.
    EXPECT_EQ(stream->read(buffer.data() + 4, 13), 0u);
    EXPECT_EQ(stream->refusedCount(), 13u);
    // 4 + 12 ends exactly at the guard's end, which is allowed.
    EXPECT_EQ(stream->read(buffer.data() + 4, 12), 12u);
    std::uint8_t elsewhere[32];
    // The file's 64 bytes are enough for this read and those before it, so a short answer could
    // not come from the end of the file.
    EXPECT_EQ(stream->read(elsewhere, 32), 32u) << "reads outside the guarded buffer are the caller's";
}

// Control bytes become "\xNN" wherever they stand; text, UTF-8 or not, is kept byte for byte.
TEST(PrintableText, EscapesEveryControlByteAndKeepsEveryOtherByte) {
    struct Case {
        // A std::string and not a pointer, because one case holds a zero byte.
        std::string text;
        std::string want;
    };
    // The length 6 in the C0 case keeps the bytes after the zero, where a plain literal would
    // stop. Bytes 0x80 to 0x9f depend on what surrounds them: within a whole sequence, as in e2 80
    // 99, they are part of a letter or sign and stay, while alone, or in a sequence cut short,
    // they are controls and are escaped. The pair c2 9b is a whole sequence but encodes a control,
    // so both its bytes are escaped. A lone 0xe9 lies above that range and stays.
    const Case cases[] = {
        {"plain/path name.bil", "plain/path name.bil"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},                                                                 // a screen clear
        {std::string("n\0\n\r\t\x7f", 6), "n\\x00\\x0a\\x0d\\x09\\x7f"},                             // C0 and DEL
        {"\xc2\x9b[1m", "\\xc2\\x9b[1m"},                                                            // CSI as UTF-8
        {"\x9b[1m", "\\x9b[1m"},                                                                     // CSI as one byte
        {"caf\xc3\xa9 \xe2\x80\x99 \xf0\x9f\x97\xba", "caf\xc3\xa9 \xe2\x80\x99 \xf0\x9f\x97\xba"},  // UTF-8 kept
        {"\xe2\x80", "\xe2\\x80"},               // a sequence cut short: its C1-valued byte is escaped
        {"latin \xe9t\xe9", "latin \xe9t\xe9"},  // Latin-1 letters kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printableText(c.text), c.want) << c.text;
    }
}

}  // namespace
}  // namespace kaspotrd::host
