// PNG's row filters (None, Sub, Up, Average, Paeth) and the choice among them that libpng makes by default:
// the filter whose output has the least sum of absolute values, bytes read as signed.
#ifndef KASPOT_PNG_FILTER_H
#define KASPOT_PNG_FILTER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kaspot {

class RowFilter {
public:
    // Rows of rowBytes bytes, pixelBytes a pixel.
    RowFilter(std::size_t rowBytes, unsigned pixelBytes);

    // Writes rowBytes + 1 bytes to out: the filter type, then row filtered against prior, the row above (all
    // zeros above the first row).
    void filter(const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out);

    // Zeros: the row above the first.
    const std::uint8_t* zeroRow() const { return zeros_.data(); }

private:
    // Writes the filter type and the row filtered by it; answers the sum of the filtered bytes' magnitudes.
    std::uint64_t apply(int type, const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out) const;

    std::size_t rowBytes_;
    unsigned pixelBytes_;
    std::vector<std::uint8_t> zeros_;
    std::vector<std::uint8_t> trial_;
};

}  // namespace kaspot

#endif  // KASPOT_PNG_FILTER_H
