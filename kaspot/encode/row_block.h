// Rows gathered into one block, so that an uncompressed output leaves in a few large writes rather than a
// write (and, through libtiff, a seek) a row.
#ifndef KASPOT_ENCODE_ROW_BLOCK_H
#define KASPOT_ENCODE_ROW_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kaspot {

class RowBlock {
public:
    // Rows of rowBytes bytes, as many a block as fit in about blockBytes, at least one.
    RowBlock(std::size_t rowBytes, std::size_t blockBytes);

    static constexpr std::size_t defaultBytes = std::size_t{1} << 20;

    std::size_t rowBytes() const { return rowBytes_; }
    std::size_t rowsPerBlock() const { return rowsPerBlock_; }

    // Where the next row goes, rowBytes bytes, and then that it is there. A copy whose stores land a few bytes
    // past its loads' offset within a page has its loads wait on those stores (4 KiB aliasing: memcpy and the
    // kernel's copies slow several times). source, when given, is where the row will be copied from: the first
    // row of a block is placed at the same offset within a page. Without it the row is read into place from a
    // file and the block written to another, both at offsets that are mostly small within a page: the first
    // row goes half a page in, away from both.
    std::uint8_t* nextRow(const std::uint8_t* source = nullptr);
    void rowWritten() { ++rows_; }
    void add(const std::uint8_t* row);

    bool full() const { return rows_ == rowsPerBlock_; }
    bool empty() const { return rows_ == 0; }
    std::size_t rows() const { return rows_; }
    const std::uint8_t* data() const { return start_; }
    std::size_t size() const { return rows_ * rowBytes_; }
    void clear() { rows_ = 0; }

private:
    static constexpr std::size_t pageBytes = 4096;

    std::size_t rowBytes_;
    std::size_t rowsPerBlock_;
    std::unique_ptr<std::uint8_t[]> storage_;  // a block and a page to place it in
    std::uint8_t* pageStart_;
    std::uint8_t* start_;
    std::size_t rows_ = 0;
};

}  // namespace kaspot

#endif  // KASPOT_ENCODE_ROW_BLOCK_H
