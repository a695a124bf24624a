// A window of an image and its rows made into rows of another size: each output pixel the mean of the source
// pixels its area covers, weighted by how much of each it covers, or the source pixel under its centre for
// palette indices; no-data samples left out of a mean. Rows stream through one at a time, each added into the
// sums of the output row it serves as it comes, so that a row's worth of sums and one source row are all held.
#ifndef KASPOT_CONVERT_RESAMPLE_H
#define KASPOT_CONVERT_RESAMPLE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kaspot {

// Pixels of an image: the upper-left column and row, and the columns and rows from there.
struct PixelWindow {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// How a row holds its samples: bands interleaved by pixel, each of one byte or two (big-endian), in two's
// complement when signed. A sample of the no-data value is no data.
struct SampleLayout {
    std::uint32_t bands = 1;
    std::uint32_t sampleBytes = 1;
    bool signedSamples = false;
    std::optional<std::int32_t> noData;
};

// The lowest and highest values a sample of layout holds.
std::int32_t lowestSample(const SampleLayout& layout);
std::int32_t highestSample(const SampleLayout& layout);

enum class Resampling {
    average,  // values: the mean over the output pixel's area, rounded to the nearest as GDAL 3.6 rounds it
    nearest,  // indices: the source pixel under the output pixel's centre
};

// The source cells of one output cell along an axis: from first on, each with its weight.
struct AxisCells {
    std::uint32_t first = 0;
    std::vector<double> weights;
    double total = 0;  // their sum, added as GDAL adds it
};

// How the cells of an output axis of output cells cover those of a source axis of source cells, both at least one.
class ResampledAxis {
public:
    ResampledAxis(std::uint32_t source, std::uint32_t output, Resampling how);
    // The source cells of output cell, into cells.
    void cellsOf(std::uint32_t cell, AxisCells& cells) const;

private:
    std::uint32_t source_;
    std::uint32_t output_;
    Resampling how_;
};

// The weighted sums of an output row's samples, each sample's so far.
struct RowSums {
    std::vector<double> sums;
    std::vector<double> weights;     // of the samples summed, no-data left out
    std::vector<std::uint8_t> seen;  // whether any sample was summed
};

class Resampler {
public:
    // Rows of sourceWidth pixels, sourceHeight of them, made into rows of width pixels, height of them; every
    // size at least one.
    Resampler(const SampleLayout& layout, Resampling how, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
              std::uint32_t width, std::uint32_t height);

    std::size_t sourceRowBytes() const { return std::size_t{sourceWidth_} * pixelBytes_; }
    std::size_t rowBytes() const { return std::size_t{width_} * pixelBytes_; }
    std::uint32_t height() const { return height_; }

    // The source rows output row is made of, from their first on, into cells.
    void sourceRowsOf(std::uint32_t row, AxisCells& cells) const;
    // Whether an output row is its one source row's pixels picked (nearest, or the same size), not a mean.
    bool picks() const { return sameSize_ || how_ == Resampling::nearest; }
    // An output row picked from the one source row it is made of, into out.
    void pickRow(const std::uint8_t* row, std::uint8_t* out) const;
    // Sums emptied for a new output row.
    void clearSums(RowSums& sums) const;
    // Source row, of rowWeight in the output row, added into its sums: each sample's weighted row, as GDAL sums
    // it, then the row's share of that.
    void addRow(const std::uint8_t* row, double rowWeight, RowSums& sums) const;
    // The means of an output row of sums, whose rows weigh rowTotal together, into out.
    void meanRow(const RowSums& sums, double rowTotal, std::uint8_t* out) const;

private:
    // The source columns of an output column: count of them from first on, their weights in line in
    // columnWeights_, and the sum of those.
    struct ColumnCells {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        double total = 0;
    };

    std::int32_t sample(const std::uint8_t* row, std::size_t index) const;
    void put(std::uint8_t* out, std::size_t index, std::int32_t value) const;
    std::int32_t meanOf(double sum, double weight) const;

    SampleLayout layout_;
    std::size_t pixelBytes_;
    Resampling how_;
    std::uint32_t sourceWidth_;
    std::uint32_t width_;
    std::uint32_t height_;
    bool sameSize_;
    ResampledAxis rows_;
    std::vector<ColumnCells> columns_;   // the source columns of each output column
    std::vector<double> columnWeights_;  // their weights, column after column
};

// The output rows of resampler, one after the other, from source rows that read puts into place (one source row
// of sourceRowBytes()). Each source row is read once, in order, and added into the sums of the output row it
// serves; a row that two output rows share is kept for the second.
class ResampledRows {
public:
    using ReadRow = std::function<void(std::uint32_t row, std::uint8_t* place)>;
    ResampledRows(const Resampler& resampler, ReadRow read);
    // The next output row into out.
    void next(std::uint8_t* out);

private:
    const Resampler& resampler_;
    ReadRow read_;
    std::uint32_t row_ = 0;
    std::vector<std::uint8_t> held_;  // the source row last read
    std::optional<std::uint32_t> heldRow_;
    AxisCells cells_;
    RowSums sums_;
};

}  // namespace kaspot

#endif  // KASPOT_CONVERT_RESAMPLE_H
