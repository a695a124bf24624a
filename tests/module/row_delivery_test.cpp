// Row delivery: the stream calls each row makes, band interleaving, record skips and short files.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/reader_harness.h"

namespace kaspotrd {
namespace {

using testing::ReaderHarness;
using testing::StreamCall;
using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<Bytes>;

// The rows of a one-band file of rows × rowBytes bytes after skip header bytes, skipping recordSkip before each.
Rows oneBandRows(const Bytes& file, std::size_t skip, std::size_t rows, std::size_t rowBytes, std::size_t recordSkip) {
    Rows expected;
    for (std::size_t row = 0; row < rows; ++row) {
        // A record starts with its skipped bytes, so they count once per earlier row and once more
        // for this row. With skip 0, recordSkip 4 and rowBytes 5, row 2 starts at 2 * 9 + 4 = 22.
        // The file must be long enough, as the iterators are not checked.
        auto start = file.begin() + static_cast<std::ptrdiff_t>(skip + row * (recordSkip + rowBytes) + recordSkip);
        expected.emplace_back(start, start + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return expected;
}

// Interleaves three band records of a row into triplets; order names the file band that becomes red, green, blue.
Bytes triplets(const Bytes& file, std::size_t rowStart, std::size_t bandStride, std::size_t columns,
               const int (&order)[3]) {
    Bytes row;
    for (std::size_t column = 0; column < columns; ++column) {
        for (int band : order) {
            // With rowStart 8, bandStride 5 and the order 2, 1, 0, column 1 takes bytes 19, 14 and
            // 9. The stride is the distance between the first samples of neighbouring bands, so it
            // must include any bytes skipped between records.
            row.push_back(file[rowStart + static_cast<std::size_t>(band) * bandStride + column]);
        }
    }
    return row;
}

TEST(ReadRow, OneBandRowsAreOneSeekThenOneReadEach) {
    const Bytes file = testing::patternBytes(16 + 5 * 7, 1);
    ReaderHarness image("NCOLS 7\nNROWS 5\nSKIPBYTES 16\n", file);
    ASSERT_EQ(image.identified, 2);
    ASSERT_EQ(image.open(), 1);
    image.stream.calls.clear();
    EXPECT_EQ(image.readRows(6, 7), oneBandRows(file, 16, 5, 7, 0)) << "the sixth row fails at the end of the file";
    // The second argument tells where the offset counts from: 0 is the start of the stream, 1 its
    // current place. One seek past the header is enough, because without record skips each read
    // ends where the next row begins.
    std::vector<StreamCall> want = {{"seek", {16, 0}, 1}};
    for (int row = 0; row < 5; ++row) {
        want.push_back({"read", {7}, 7});
    }
    // The sixth request is still passed to the stream and gets 0 bytes; it is this short answer
    // that fails the row, not a comparison with NROWS.
    want.push_back({"read", {7}, 0});
    EXPECT_EQ(image.stream.calls, want);
}

TEST(ReadRow, RowZeroStartsAgainAndOtherRowsContinueWhereTheStreamStands) {
    const Bytes file = testing::patternBytes(4 * 3, 2);
    ReaderHarness image("NCOLS 3\nNROWS 4\n", file);
    ASSERT_EQ(image.open(), 1);
    Rows rows = oneBandRows(file, 0, 4, 3, 0);
    Bytes buffer(3);
    ASSERT_EQ(image.reader->readRow(2, buffer.data()), 1) << "a first call for row 2 reads from the stream's place";
    EXPECT_EQ(buffer, rows[0]);
    // The number 7 lies beyond the four rows and still delivers the second stored one. Apart from
    // 0, the row number does not choose a position, so a host has to ask for rows in order to get
    // the right ones.
    ASSERT_EQ(image.reader->readRow(7, buffer.data()), 1);
    EXPECT_EQ(buffer, rows[1]);
    ASSERT_EQ(image.reader->readRow(0, buffer.data()), 1);
    EXPECT_EQ(buffer, rows[0]);
    KaWord word = 0;
    image.reader->getTag(256, &word);
    ASSERT_EQ(image.reader->readRow(1, buffer.data()), 1) << "getTag between rows changes nothing";
    EXPECT_EQ(buffer, rows[1]);
}

TEST(ReadRow, ThreeBandsAreInterleavedInTheHeadersBandOrder) {
    // Each row holds three band records of 5 samples; row r, band b, column c is a distinct byte.
    const Bytes file = testing::patternBytes(8 + 4 * 15, 3);
    const int fileOrder[3] = {0, 1, 2};
    const int reversed[3] = {2, 1, 0};
    for (const char* code : {"123", "321"}) {
        ReaderHarness image(std::string("NCOLS 5\nNROWS 4\nNBANDS 3\nSKIPBYTES 8\nBAND_RGB ") + code + "\n", file);
        ASSERT_EQ(image.identified, 2);
        ASSERT_EQ(image.open(), 1);
        image.stream.calls.clear();
        Rows rows = image.readRows(4, 15);
        ASSERT_EQ(rows.size(), 4u) << code;
        for (std::size_t row = 0; row < 4; ++row) {
            // Row 1 starts at 8 + 15 = 23, with its bands at 23, 28 and 33. The first digit of the
            // code is enough to pick the expected order here.
            EXPECT_EQ(rows[row], triplets(file, 8 + row * 15, 5, 5, code[0] == '1' ? fileOrder : reversed))
                << "BAND_RGB " << code << ", row " << row;
        }
        EXPECT_EQ(image.stream.calls.front(), (StreamCall{"seek", {8, 0}, 1}));
        EXPECT_EQ(image.stream.callsOf("read").size(), 12u) << "three reads a row";
        EXPECT_EQ(image.stream.callsOf("seek").size(), 1u) << "no record skips, nothing to pass over";
    }
}

TEST(ReadRow, ThreeBandsWithNoColumnsReadTheRecordsAndWriteNothing) {
    // BANDROWBYTES gives the records a length although there are no columns: three records of 2
    // bytes make a row, and two rows fill the 12 bytes. The records must still be read, or the
    // next row would start in the wrong place.
    ReaderHarness image("NCOLS 0\nNROWS 2\nNBANDS 3\nBANDROWBYTES 2\n", testing::patternBytes(12, 4));
    ASSERT_EQ(image.identified, 2);
    ASSERT_EQ(image.open(), 1);
    Bytes buffer(4, 0xEE);
    EXPECT_EQ(image.reader->readRow(0, buffer.data()), 1);
    EXPECT_EQ(buffer, Bytes(4, 0xEE));
    EXPECT_EQ(image.stream.callsOf("read").size(), 3u);
}

TEST(ReadRow, ShortReadFailsTheRowAndLeavesAThreeBandRowUntouched) {
    const Bytes file = testing::patternBytes(2 * 6 - 1, 5);  // the last row lacks its last byte
    ReaderHarness image("NCOLS 2\nNROWS 2\nNBANDS 3\n", file);
    // The real file has 11 bytes, so the stream is made to claim 12 for the identification to
    // accept it. The harness had already identified the image by its true length, so both that
    // step and the reader are repeated.
    image.stream.lengthAnswer = 12;
    ASSERT_EQ(image.analyzer.identify(&image.stream, nullptr), kaRecognised);
    image.reader.reset(static_cast<GeoSpotReader*>(image.analyzer.createReader(&image.stream)));
    ASSERT_EQ(image.open(), 1);
    Bytes buffer(6, 0xEE);
    ASSERT_EQ(image.reader->readRow(0, buffer.data()), 1);
    // Refilled so that samples left from row 0 cannot be confused with something written by the
    // failing row.
    buffer.assign(6, 0xEE);
    EXPECT_EQ(image.reader->readRow(1, buffer.data()), 0);
    // The first two bands of this row are read in full and the third gets 1 byte of 2. The
    // caller's row stays as it was because interleaving begins only when all three records have
    // arrived.
    EXPECT_EQ(buffer, Bytes(6, 0xEE));

    ReaderHarness oneBand("NCOLS 4\nNROWS 1\n", testing::patternBytes(4, 6));
    ASSERT_EQ(oneBand.open(), 1);
    oneBand.stream.readLimit = 3;
    // Just the answer is checked: the promise of an untouched row is tested for three bands, not
    // for one.
    EXPECT_EQ(oneBand.reader->readRow(0, buffer.data()), 0);
}

TEST(ReadRow, StreamExceptionsPassToTheHost) {
    ReaderHarness image("NCOLS 2\nNROWS 1\n", {1, 2});
    ASSERT_EQ(image.open(), 1);
    // Set after the open, so the exception comes from the row's own read.
    image.stream.beforeCall = [](const std::string& operation) {
        if (operation == "read") {
            throw std::runtime_error("device gone");
        }
    };
    Bytes buffer(2);
    EXPECT_THROW(image.reader->readRow(0, buffer.data()), std::runtime_error);
}

TEST(ReadRow, RecordSkipsNeverMakeRowsDrift) {
    // Files of exactly the length recognition tests, each row with its own samples.
    const std::size_t rows = 6;
    {
        // One band, default sizes: TOTALROWBYTES 9 = 4 skipped + 5 samples.
        const Bytes file = testing::patternBytes(rows * 9, 7);
        ReaderHarness image("NCOLS 5\nNROWS 6\nRECORDSKIPBYTES 4\n", file);
        ASSERT_EQ(image.identified, 2);
        ASSERT_EQ(image.open(), 1);
        // One row more than the file holds is asked for, so the comparison also fails if anything
        // is delivered past the end. Without passing over the 4 bytes, row 1 would start at 5
        // instead of 13.
        EXPECT_EQ(image.readRows(rows + 1, 5), oneBandRows(file, 0, rows, 5, 4)) << "five samples a row";
    }
    {
        // Three bands, default sizes: each record is 4 skipped + 5 samples, TOTALROWBYTES 27.
        const Bytes file = testing::patternBytes(rows * 27, 8);
        ReaderHarness image("NCOLS 5\nNROWS 6\nNBANDS 3\nRECORDSKIPBYTES 4\n", file);
        ASSERT_EQ(image.identified, 2);
        ASSERT_EQ(image.open(), 1);
        Rows delivered = image.readRows(rows + 1, 15);
        ASSERT_EQ(delivered.size(), rows);
        const int order[3] = {0, 1, 2};
        for (std::size_t row = 0; row < rows; ++row) {
            // The stride of 9 is 5 samples plus the 4 bytes skipped before the next record, so the
            // third band of row 1 starts at 27 + 4 + 18 = 49.
            EXPECT_EQ(delivered[row], triplets(file, row * 27 + 4, 9, 5, order)) << "row " << row;
        }
    }
    {
        // Three bands whose rows carry padding after the third record: TOTALROWBYTES 40, records of 2 + 5.
        const Bytes file = testing::patternBytes(rows * 40, 9);
        ReaderHarness image("NCOLS 5\nNROWS 6\nNBANDS 3\nRECORDSKIPBYTES 2\nBANDROWBYTES 5\nTOTALROWBYTES 40\n", file);
        ASSERT_EQ(image.identified, 2);
        ASSERT_EQ(image.open(), 1);
        image.stream.calls.clear();
        Rows delivered = image.readRows(rows, 15);
        ASSERT_EQ(delivered.size(), rows);
        const int order[3] = {0, 1, 2};
        for (std::size_t row = 0; row < rows; ++row) {
            EXPECT_EQ(delivered[row], triplets(file, row * 40 + 2, 7, 5, order)) << "row " << row;
        }
        // Call 0 is the seek to the start of the image. Calls 1 to 6 are a relative seek of 2 and
        // a read for each band, and call 7 passes over what is left of the row: 40 - 3 * 7 = 19
        // bytes.
        EXPECT_EQ(image.stream.calls[1], (StreamCall{"seek", {2, 1}, 1}));
        EXPECT_EQ(image.stream.calls[7], (StreamCall{"seek", {19, 1}, 1})) << "the rest of the row passed over";
    }
}

TEST(ReadRow, CountsThatWouldBeNegativeRefuseTheOpen) {
    // In the first header a row of 4 bytes less 5 skipped leaves -1 to read. In the fourth, three
    // records of 3 + 4 bytes need 21 where the row has 6, leaving -15 to pass over. Such counts
    // must be refused at the open, since as unsigned sizes they would become enormous.
    for (const char* header : {
             "NCOLS 4\nNROWS 1\nRECORDSKIPBYTES 5\nTOTALROWBYTES 4\n",
             "NCOLS 4\nNROWS 1\nRECORDSKIPBYTES -2\n",
             "NCOLS 4\nNROWS 1\nTOTALROWBYTES -4\n",
             "NCOLS 4\nNROWS 1\nNBANDS 3\nRECORDSKIPBYTES 3\nTOTALROWBYTES 6\n",
             "NCOLS 4\nNROWS 1\nNBANDS 3\nBANDROWBYTES -1\n",
         }) {
        ReaderHarness image(header, testing::patternBytes(64, 1));
        EXPECT_EQ(image.open(), 0) << header;
    }
}

TEST(ReadRow, BandRecordsNeverOverrunTheBandBuffersOrTheRow) {
    // BANDROWBYTES beyond the samples: the whole record is read, the first NCOLS bytes are delivered.
    const Bytes wide = testing::patternBytes(3 * 40, 10);
    // The band buffers have to hold the 40 bytes of a record, not just the 3 columns, while the
    // caller's row has room for 9 bytes only.
    ReaderHarness image("NCOLS 3\nNROWS 1\nNBANDS 3\nBANDROWBYTES 40\n", wide);
    ASSERT_EQ(image.identified, 2);
    ASSERT_EQ(image.open(), 1);
    const int order[3] = {0, 1, 2};
    EXPECT_EQ(image.readRows(1, 9), Rows{triplets(wide, 0, 40, 3, order)});

    // Four-bit samples: records of 2 bytes for 4 columns; the columns past the record are zero.
    const Bytes packed = {1, 2, 3, 4, 5, 6};
    ReaderHarness narrow("NCOLS 4\nNROWS 1\nNBANDS 3\nNBITS 4\n", packed);
    ASSERT_EQ(narrow.identified, 2);
    ASSERT_EQ(narrow.open(), 1);
    // The records are {1, 2}, {3, 4} and {5, 6}, and their bytes are delivered as they stand,
    // without being split into four-bit samples. Columns 2 and 3 lie past the 2 bytes read, so the
    // buffers must be at least NCOLS long and zero there.
    const Rows wantNarrow = {{1, 3, 5, 2, 4, 6, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(narrow.readRows(1, 12), wantNarrow);
}

}  // namespace
}  // namespace kaspotrd
