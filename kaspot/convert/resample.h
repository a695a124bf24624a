// A window of an image and its rows made into rows of another size: each output pixel the mean of the source
// pixels its area covers, weighted by how much of each it covers, or the source pixel under its centre for
// palette indices; no-data samples left out of a mean. Rows stream through, the few one output row needs held.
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
    // Output row into out from rows, the source rows that sourceRowsOf names, in order.
    void resampleRow(const AxisCells& rowCells, const std::uint8_t* const* rows, std::uint8_t* out) const;

private:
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
    std::vector<AxisCells> columns_;  // the source columns of each output column
};

// The output rows of resampler, one after the other, from source rows that read puts into place (one source row
// of sourceRowBytes()). Each source row is read once and held only while the next output rows need it.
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
    std::uint32_t firstHeld_ = 0;
    std::vector<std::vector<std::uint8_t>> held_;   // source rows from firstHeld_ on
    std::vector<std::vector<std::uint8_t>> spare_;  // buffers of rows no longer held
    AxisCells cells_;
    std::vector<const std::uint8_t*> pointers_;
};

}  // namespace kaspot

#endif  // KASPOT_CONVERT_RESAMPLE_H
