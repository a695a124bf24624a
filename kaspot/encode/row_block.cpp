// Rows gathered into one block for large writes.
#include "encode/row_block.h"

#include <algorithm>
#include <cstring>

namespace kaspot {

namespace {

std::uintptr_t pageOffset(const void* address, std::size_t pageBytes) {
    // The mask gives the remainder only because pageBytes is a power of two.
    return reinterpret_cast<std::uintptr_t>(address) & (pageBytes - 1);
}

}  // namespace

RowBlock::RowBlock(std::size_t rowBytes, std::size_t blockBytes)
    : rowBytes_(rowBytes),
      rowsPerBlock_(std::max<std::size_t>(1, blockBytes / std::max<std::size_t>(1, rowBytes))),
      storage_(new std::uint8_t[rowsPerBlock_ * rowBytes_ + 2 * pageBytes]) {
    std::uint8_t* base = storage_.get();
    // A base at offset 4000 moves up 96 bytes; the outer remainder leaves an aligned base where it
    // is. This shift and the first row's offset are each below a page, hence the two spare pages
    // in storage_.
    pageStart_ = base + (pageBytes - pageOffset(base, pageBytes)) % pageBytes;
    start_ = pageStart_;
}

std::uint8_t* RowBlock::nextRow(const std::uint8_t* source) {
    if (rows_ == 0) {
        // Only a block's first row may move start_: later rows follow it without gaps, so that
        // data() and size() describe one run.
        start_ = pageStart_ + (source != nullptr ? pageOffset(source, pageBytes) : pageBytes / 2);
    }
    return start_ + rows_ * rowBytes_;
}

void RowBlock::add(const std::uint8_t* row) {
    std::memcpy(nextRow(row), row, rowBytes_);
    rowWritten();
}

}  // namespace kaspot
