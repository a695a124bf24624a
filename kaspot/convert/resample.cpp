// Rows of a window made into rows of another size, by area-weighted means or the nearest pixel.
#include "convert/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kaspot {

namespace {

// A bound within which a cell's edge counts as on a source cell's edge, as GDAL takes it, so that the
// rounding of an exact ratio neither adds a cell of no weight nor drops one.
constexpr double edgeTolerance = 1e-8;

}  // namespace

std::int32_t lowestSample(const SampleLayout& layout) {
    if (!layout.signedSamples) {
        return 0;
    }
    return layout.sampleBytes == 2 ? -0x8000 : -0x80;
}

std::int32_t highestSample(const SampleLayout& layout) {
    std::int32_t codes = layout.sampleBytes == 2 ? 0x10000 : 0x100;
    return layout.signedSamples ? codes / 2 - 1 : codes - 1;
}

ResampledAxis::ResampledAxis(std::uint32_t source, std::uint32_t output, Resampling how)
    : source_(source), output_(output), how_(how) {}

void ResampledAxis::cellsOf(std::uint32_t cell, AxisCells& cells) const {
    cells.weights.clear();
    if (how_ == Resampling::nearest) {
        // The centre (cell + 1/2) × source / output, in whole numbers so that a centre on an edge is exact.
        std::uint64_t centre = (2 * std::uint64_t{cell} + 1) * source_ / (2 * std::uint64_t{output_});
        cells.first = static_cast<std::uint32_t>(std::min<std::uint64_t>(centre, source_ - 1));
        cells.weights.push_back(1.0);
        cells.total = 1.0;
        return;
    }
    // The extent and the shares in GDAL's arithmetic, so that a mean on a half rounds as GDAL rounds it: the
    // first cell's share, whole cells between, the last cell's share; one cell alone counts whole.
    const double ratio = double(source_) / output_;
    const double begin = cell * ratio;
    const double end = (cell + 1.0) * ratio;
    auto first = std::min(static_cast<std::uint32_t>(begin + edgeTolerance), source_ - 1);
    auto last = static_cast<std::uint32_t>(std::min(std::ceil(end - edgeTolerance), double(source_)));
    last = std::max(last, first + 1);
    cells.first = first;
    if (last == first + 1) {
        cells.weights.push_back(1.0);
        cells.total = 1.0;
        return;
    }
    const double firstShare = 1 - (begin - first);
    const double lastShare = 1 - (last - end);
    cells.weights.push_back(firstShare);
    cells.weights.resize(last - first - 1, 1.0);
    cells.weights.push_back(lastShare);
    cells.total = firstShare;
    cells.total += last - first - 2;
    cells.total += lastShare;
}

Resampler::Resampler(const SampleLayout& layout, Resampling how, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                     std::uint32_t width, std::uint32_t height)
    : layout_(layout),
      pixelBytes_(std::size_t{layout.bands} * layout.sampleBytes),
      how_(how),
      sourceWidth_(sourceWidth),
      width_(width),
      height_(height),
      sameSize_(sourceWidth == width && sourceHeight == height),
      rows_(sourceHeight, height, how),
      columns_(width) {
    const ResampledAxis columns(sourceWidth, width, how);
    for (std::uint32_t column = 0; column < width; ++column) {
        columns.cellsOf(column, columns_[column]);
    }
}

void Resampler::sourceRowsOf(std::uint32_t row, AxisCells& cells) const { rows_.cellsOf(row, cells); }

std::int32_t Resampler::sample(const std::uint8_t* row, std::size_t index) const {
    if (layout_.sampleBytes == 1) {
        std::int32_t code = row[index];
        return layout_.signedSamples && code >= 0x80 ? code - 0x100 : code;
    }
    std::int32_t code = (std::int32_t{row[2 * index]} << 8) | row[2 * index + 1];
    return layout_.signedSamples && code >= 0x8000 ? code - 0x10000 : code;
}

void Resampler::put(std::uint8_t* out, std::size_t index, std::int32_t value) const {
    auto code = static_cast<std::uint32_t>(value);
    if (layout_.sampleBytes == 1) {
        out[index] = static_cast<std::uint8_t>(code);
    } else {
        out[2 * index] = static_cast<std::uint8_t>(code >> 8);
        out[2 * index + 1] = static_cast<std::uint8_t>(code);
    }
}

// The mean of sum over weight as GDAL 3.6 writes it: unsigned samples rounded half up, and a mean that rounds to
// the no-data value moved off it by one; signed samples through a 32-bit float, rounded half away from zero.
std::int32_t Resampler::meanOf(double sum, double weight) const {
    const double mean = sum / weight;
    if (layout_.signedSamples) {
        const auto single = static_cast<float>(mean);
        const float rounded = single >= 0 ? single + 0.5f : single - 0.5f;
        return static_cast<std::int32_t>(
            std::clamp(double(rounded), double(lowestSample(layout_)), double(highestSample(layout_))));
    }
    auto value = static_cast<std::int32_t>(std::min(mean + 0.5, double(highestSample(layout_))));
    if (layout_.noData && value == *layout_.noData) {
        value += value < highestSample(layout_) ? 1 : -1;
    }
    return value;
}

void Resampler::resampleRow(const AxisCells& rowCells, const std::uint8_t* const* rows, std::uint8_t* out) const {
    if (sameSize_) {
        std::memcpy(out, rows[0], rowBytes());
        return;
    }
    const std::uint32_t bands = layout_.bands;
    for (std::uint32_t column = 0; column < width_; ++column) {
        const AxisCells& columnCells = columns_[column];
        for (std::uint32_t band = 0; band < bands; ++band) {
            // Row by row, as GDAL sums them: each row's weighted samples, then the row's share of that.
            double sum = 0;
            double weight = 0;
            std::size_t samples = 0;
            for (std::size_t r = 0; r < rowCells.weights.size(); ++r) {
                double rowSum = 0;
                double rowWeight = 0;
                for (std::size_t c = 0; c < columnCells.weights.size(); ++c) {
                    std::int32_t value = sample(rows[r], (std::size_t{columnCells.first} + c) * bands + band);
                    if (layout_.noData && value == *layout_.noData) {
                        continue;
                    }
                    rowSum += value * columnCells.weights[c];
                    rowWeight += columnCells.weights[c];
                    ++samples;
                }
                sum += rowSum * rowCells.weights[r];
                weight += rowWeight * rowCells.weights[r];
            }
            std::int32_t value = layout_.noData.value_or(0);
            if (samples > 0) {
                value = how_ == Resampling::nearest
                            ? static_cast<std::int32_t>(sum)
                            : meanOf(sum, layout_.noData ? weight : columnCells.total * rowCells.total);
            }
            put(out, std::size_t{column} * bands + band, value);
        }
    }
}

ResampledRows::ResampledRows(const Resampler& resampler, ReadRow read)
    : resampler_(resampler), read_(std::move(read)) {}

void ResampledRows::next(std::uint8_t* out) {
    resampler_.sourceRowsOf(row_++, cells_);
    // Rows above this output row's are needed no more: their buffers serve the rows to come.
    while (!held_.empty() && firstHeld_ < cells_.first) {
        spare_.push_back(std::move(held_.front()));
        held_.erase(held_.begin());
        ++firstHeld_;
    }
    firstHeld_ = cells_.first;
    const std::size_t needed = cells_.weights.size();
    while (held_.size() < needed) {
        std::vector<std::uint8_t> place;
        if (!spare_.empty()) {
            place = std::move(spare_.back());
            spare_.pop_back();
        }
        place.resize(resampler_.sourceRowBytes());
        read_(firstHeld_ + static_cast<std::uint32_t>(held_.size()), place.data());
        held_.push_back(std::move(place));
    }
    pointers_.clear();
    for (std::size_t at = 0; at < needed; ++at) {
        pointers_.push_back(held_[at].data());
    }
    resampler_.resampleRow(cells_, pointers_.data(), out);
}

}  // namespace kaspot
