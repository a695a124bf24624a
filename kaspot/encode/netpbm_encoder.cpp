// Binary Netpbm output: P6 (colour) and P5 (grey).
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/exit_codes.h"
#include "encode/encoders.h"

namespace kaspot {

namespace {

class NetpbmEncoder : public RowEncoder {
public:
    NetpbmEncoder(std::FILE* file, std::string name, const RasterShape& shape, bool colour)
        : file_(file), name_(std::move(name)), shape_(shape), colour_(colour) {
        std::fprintf(file_, "%s\n%u %u\n255\n", colour_ ? "P6" : "P5", shape_.width, shape_.height);
        if (colour_ && shape_.bands == 1) {
            expanded_.resize(3 * static_cast<std::size_t>(shape_.width));
        }
        check();
    }

    void writeRow(const std::uint8_t* row) override {
        if (!expanded_.empty()) {
            row = expand(row);
        }
        std::size_t bytes = (colour_ ? 3 : 1) * static_cast<std::size_t>(shape_.width);
        std::fwrite(row, 1, bytes, file_);
        check();
    }

    void finish() override {
        std::fflush(file_);
        check();
    }

private:
    const std::uint8_t* expand(const std::uint8_t* indices) {
        for (std::size_t column = 0; column < shape_.width; ++column) {
            const KaColorEntry& entry = shape_.palette[indices[column]];
            expanded_[3 * column] = entry.red;
            expanded_[3 * column + 1] = entry.green;
            expanded_[3 * column + 2] = entry.blue;
        }
        return expanded_.data();
    }

    void check() const {
        if (std::ferror(file_)) {
            throw HostError(exitOutputFailed, "cannot write " + name_ + ": " + std::strerror(errno));
        }
    }

    std::FILE* file_;
    std::string name_;
    RasterShape shape_;
    bool colour_;
    std::vector<std::uint8_t> expanded_;
};

}  // namespace

std::unique_ptr<RowEncoder> makePpmEncoder(std::FILE* file, const std::string& name, const RasterShape& shape) {
    return std::make_unique<NetpbmEncoder>(file, name, shape, true);
}

std::unique_ptr<RowEncoder> makePgmEncoder(std::FILE* file, const std::string& name, const RasterShape& shape) {
    return std::make_unique<NetpbmEncoder>(file, name, shape, false);
}

}  // namespace kaspot
