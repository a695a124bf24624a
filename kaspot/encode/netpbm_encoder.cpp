// Binary Netpbm output: P6 (colour) and P5 (grey). Rows are gathered into blocks of about 1 MiB and written a
// block at a time; a row as large as a block is written as it comes. Rows that go out unchanged may be put
// straight into the block.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "encode/encoders.h"
#include "encode/row_block.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

class NetpbmEncoder : public RowEncoder {
public:
    NetpbmEncoder(std::FILE* file, std::string name, const RasterShape& shape, bool colour)
        : file_(file),
          name_(std::move(name)),
          shape_(shape),
          expand_(colour && shape.bands == 1),
          block_((colour ? 3 : 1) * static_cast<std::size_t>(shape.width) * shape.sampleBytes, RowBlock::defaultBytes) {
        // Two bytes a sample, most significant first, above a maxval of 255.
        unsigned maxval = shape.sampleBytes == 2 ? 65535 : 255;
        std::fprintf(file_, "%s\n%u %u\n%u\n", colour ? "P6" : "P5", shape_.width, shape_.height, maxval);
        check();
    }

    void writeRow(const std::uint8_t* row) override {
        if (block_.rowsPerBlock() == 1 && !expand_) {
            write(row, block_.rowBytes());
            return;
        }
        if (expand_) {
            expand(row, block_.nextRow());
            block_.rowWritten();
        } else {
            block_.add(row);
        }
        writeBlockWhenFull();
    }

    std::uint8_t* nextRowPlace() override { return expand_ ? nullptr : block_.nextRow(); }

    void rowPlaced() override {
        block_.rowWritten();
        writeBlockWhenFull();
    }

    void finish() override {
        writeBlock();
        std::fflush(file_);
        check();
    }

private:
    void expand(const std::uint8_t* indices, std::uint8_t* out) const {
        for (std::size_t column = 0; column < shape_.width; ++column) {
            const KaColorEntry& entry = shape_.palette[indices[column]];
            out[3 * column] = entry.red;
            out[3 * column + 1] = entry.green;
            out[3 * column + 2] = entry.blue;
        }
    }

    void writeBlockWhenFull() {
        if (block_.full()) {
            writeBlock();
        }
    }

    void writeBlock() {
        if (!block_.empty()) {
            write(block_.data(), block_.size());
            block_.clear();
        }
    }

    void write(const std::uint8_t* bytes, std::size_t count) {
        std::fwrite(bytes, 1, count, file_);
        check();
    }

    void check() const {
        if (std::ferror(file_)) {
            throw ExitError(exitOutputFailed, "cannot write " + name_ + ": " + std::strerror(errno));
        }
    }

    std::FILE* file_;
    std::string name_;
    RasterShape shape_;
    bool expand_;  // one band to P6: each index written as its colour
    RowBlock block_;
};

}  // namespace

std::unique_ptr<RowEncoder> makePpmEncoder(std::FILE* file, const std::string& name, const RasterShape& shape) {
    return std::make_unique<NetpbmEncoder>(file, name, shape, true);
}

std::unique_ptr<RowEncoder> makePgmEncoder(std::FILE* file, const std::string& name, const RasterShape& shape) {
    return std::make_unique<NetpbmEncoder>(file, name, shape, false);
}

}  // namespace kaspot
