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
    AxisCells cells;
    for (std::uint32_t column = 0; column < width; ++column) {
        columns.cellsOf(column, cells);
        columns_[column] = {cells.first, static_cast<std::uint32_t>(cells.weights.size()), cells.total};
        columnWeights_.insert(columnWeights_.end(), cells.weights.begin(), cells.weights.end());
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

void Resampler::pickRow(const std::uint8_t* row, std::uint8_t* out) const {
    if (sameSize_) {
        std::memcpy(out, row, rowBytes());
        return;
    }
    for (std::uint32_t column = 0; column < width_; ++column) {
        std::memcpy(out + column * pixelBytes_, row + columns_[column].first * pixelBytes_, pixelBytes_);
    }
}

void Resampler::clearSums(RowSums& sums) const {
    const std::size_t samples = std::size_t{width_} * layout_.bands;
    sums.sums.assign(samples, 0.0);
    sums.weights.assign(samples, 0.0);
    sums.seen.assign(samples, 0);
}

void Resampler::addRow(const std::uint8_t* row, double rowWeight, RowSums& sums) const {
    const std::uint32_t bands = layout_.bands;
    const double* weights = columnWeights_.data();
    for (std::uint32_t column = 0; column < width_; ++column) {
        const ColumnCells& cells = columns_[column];
        for (std::uint32_t band = 0; band < bands; ++band) {
            // Row by row, as GDAL sums them: this row's weighted samples, then the row's share of that.
            double sum = 0;
            double weight = 0;
            bool seen = false;
            for (std::uint32_t c = 0; c < cells.count; ++c) {
                std::int32_t value = sample(row, (std::size_t{cells.first} + c) * bands + band);
                if (layout_.noData && value == *layout_.noData) {
                    continue;
                }
                sum += value * weights[c];
                weight += weights[c];
                seen = true;
            }
            const std::size_t at = std::size_t{column} * bands + band;
            sums.sums[at] += sum * rowWeight;
            sums.weights[at] += weight * rowWeight;
            if (seen) {
                sums.seen[at] = 1;
            }
        }
        weights += cells.count;
    }
}

void Resampler::meanRow(const RowSums& sums, double rowTotal, std::uint8_t* out) const {
    const std::uint32_t bands = layout_.bands;
    for (std::uint32_t column = 0; column < width_; ++column) {
        const double total = columns_[column].total * rowTotal;
        for (std::uint32_t band = 0; band < bands; ++band) {
            const std::size_t at = std::size_t{column} * bands + band;
            std::int32_t value = layout_.noData.value_or(0);
            if (sums.seen[at] != 0) {
                value = meanOf(sums.sums[at], layout_.noData ? sums.weights[at] : total);
            }
            put(out, at, value);
        }
    }
}

ResampledRows::ResampledRows(const Resampler& resampler, ReadRow read)
    : resampler_(resampler), read_(std::move(read)), held_(resampler.sourceRowBytes()) {}

void ResampledRows::next(std::uint8_t* out) {
    resampler_.sourceRowsOf(row_++, cells_);
    const bool picks = resampler_.picks();
    if (!picks) {
        resampler_.clearSums(sums_);
    }
    // An output row's source rows begin at the last of the row before's or after it, so the one row held is all
    // that two output rows share.
    for (std::size_t r = 0; r < cells_.weights.size(); ++r) {
        const auto source = static_cast<std::uint32_t>(cells_.first + r);
        if (heldRow_ != source) {
            read_(source, held_.data());
            heldRow_ = source;
        }
        if (!picks) {
            resampler_.addRow(held_.data(), cells_.weights[r], sums_);
        }
    }
    if (picks) {
        resampler_.pickRow(held_.data(), out);
    } else {
        resampler_.meanRow(sums_, cells_.total, out);
    }
}

}  // namespace kaspot
