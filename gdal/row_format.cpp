// What the driver makes of the module's rows.
#include "row_format.h"

#include <cstring>

#include "kaspotrd_rules/row_plan.h"

namespace kaspotrd::gdal {

namespace {

// The sizes below 8 all divide 8, so no sample crosses a byte boundary; unpackSamples relies on
// that when it reads one byte per sample.
bool knownOneBandBits(std::uint32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// The bytes width samples of bits take, the last byte filled up.
std::uint64_t packedBytes(std::uint32_t width, std::uint32_t bits) { return (std::uint64_t{width} * bits + 7) / 8; }

// The four tags the driver needs, as they are in the module's description.
struct LayoutTags {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint32_t bandCount = 0;
};

// One absent tag empties the whole result, so planRowFormat never works with a half-filled set.
std::optional<LayoutTags> layoutTags(const host::ImageTags& tags) {
    if (!tags.width || !tags.height || !tags.bitsPerSample || !tags.samplesPerPixel) {
        return std::nullopt;
    }
    return LayoutTags{*tags.width, *tags.height, *tags.bitsPerSample, *tags.samplesPerPixel};
}

// The header's numbers are compared as unsigned 32-bit values, so a width of -1 counts as
// 4294967295 here. A match is therefore no proof of a usable size, and planRowFormat checks the
// range afterwards.
bool tagsMatchHeader(const LayoutTags& tags, const rules::RasterLayout& layout) {
    return tags.width == static_cast<std::uint32_t>(layout.width) &&
           tags.height == static_cast<std::uint32_t>(layout.height) &&
           tags.bitsPerSample == static_cast<std::uint32_t>(layout.bitsPerSample) &&
           tags.bandCount == static_cast<std::uint32_t>(layout.bandCount);
}

// Works on its own copy of the format and settles the sample type in it; the caller's format stays
// as it was.
std::optional<RowFormat> planOneBand(RowFormat format, const HeaderKeys& keys, std::string& why) {
    if (!knownOneBandBits(format.bits)) {
        why = "NBITS " + std::to_string(format.bits) + " is not supported (1, 2, 4, 8 and 16 are)";
        return std::nullopt;
    }
    // Five samples of 4 bits need (5 * 4 + 7) / 8 = 3 bytes, so a row of 2 is refused. A longer
    // row passes, since extractBand reads only the first width samples.
    if (format.deliveredBytes < packedBytes(format.width, format.bits)) {
        why = "a row holds " + std::to_string(format.deliveredBytes) + " sample bytes after RECORDSKIPBYTES, fewer " +
              "than NCOLS " + std::to_string(format.width) + " samples of NBITS " + std::to_string(format.bits) +
              " need";
        return std::nullopt;
    }
    // GDAL's reader makes such a header signed bytes; the module delivers each sample unsigned.
    if (format.bits < 8 && keys.pixelTypeSigned) {
        why = "a signed PIXELTYPE with NBITS " + std::to_string(format.bits) +
              ": signed samples of fewer than 8 bits are not supported";
        return std::nullopt;
    }
    // Smaller sizes keep the default SampleType::byte, matching the one byte per sample that
    // extractBand writes for them.
    if (format.bits == 16) {
        format.sampleType = keys.signedSamples ? SampleType::int16 : SampleType::uint16;
    }
    return format;
}

std::optional<RowFormat> planThreeBands(const RowFormat& format, const HeaderKeys& keys, std::string& why) {
    if (format.bits != 8) {
        why = "three bands of NBITS " + std::to_string(format.bits) + " are not supported (only 8)";
        return std::nullopt;
    }
    // The band record the module reads from each row, by the module's own plan.
    std::optional<rules::RowLayout> rows = rules::planRows(keys.layout);
    // The -1 stands for a row plan that failed. In 64 signed bits it stays below every width, so
    // the next test refuses it too; as a 32-bit int it would turn unsigned in that comparison and
    // pass as 4294967295.
    std::int64_t record = rows ? std::int64_t{rows->recordBytes} : -1;
    if (record < format.width) {
        why = "a band record holds " + std::to_string(record) + " bytes, fewer than NCOLS " +
              std::to_string(format.width);
        return std::nullopt;
    }
    return format;
}

// The row must hold packedBytes(width, bits) bytes, which planOneBand has checked; out takes width
// bytes.
void unpackSamples(const std::uint8_t* row, std::uint32_t width, std::uint32_t bits, std::uint8_t* out) {
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::uint32_t column = 0; column < width; ++column) {
        // Counted in 64 bits because width may reach 0x7FFFFFFF, and four times that no longer
        // fits in 32.
        std::uint64_t bit = std::uint64_t{column} * bits;
        // The first sample of a byte is in its high bits.
        std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit % 8);
        // With 2 bits, column 5 starts at bit 10: byte 1, shift 8 - 2 - 2 = 4, mask 3. A byte of
        // 0xB4 there gives 3.
        out[column] = static_cast<std::uint8_t>((row[bit / 8] >> shift) & mask);
    }
}

void decode16(const std::uint8_t* row, std::uint32_t width, bool bigEndian, std::uint16_t* out) {
    for (std::uint32_t column = 0; column < width; ++column) {
        std::uint32_t first = row[2 * static_cast<std::size_t>(column)];
        std::uint32_t second = row[2 * static_cast<std::size_t>(column) + 1];
        // Built by shifts, the value comes out in the host's order on any processor, and row needs
        // no alignment. Bytes 0xFF 0xFE give 65534 when big-endian; under SampleType::int16 the
        // same bits read as -2.
        out[column] = static_cast<std::uint16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
}

void takeInterleaved(const std::uint8_t* row, std::uint32_t width, std::uint32_t band, std::uint8_t* out) {
    for (std::uint32_t column = 0; column < width; ++column) {
        // The index is widened before the multiplication, since 3 * column outgrows 32 bits from
        // column 1431655766 on. Band 2 of column 4 is byte 14.
        out[column] = row[3 * static_cast<std::size_t>(column) + band];
    }
}

}  // namespace

// Sizes come from the module's tags, while byte order, signedness and file offsets come from the
// header keys; the two are combined only once they are known to agree. Each refusal fills why
// before returning empty.
std::optional<RowFormat> planRowFormat(const host::OpenedImage& image, const HeaderKeys& keys, std::string& why) {
    const rules::RasterLayout& layout = keys.layout;
    std::optional<LayoutTags> given = layoutTags(image.tags());
    if (!given) {
        why = "the module does not tell its size, bands and sample size";
        return std::nullopt;
    }
    const LayoutTags& tags = *given;
    std::optional<std::uint32_t> delivered = image.deliveredRowBytes();
    // The module's open read the header again after the driver: it may have planned rows of another one.
    if (!tagsMatchHeader(tags, layout) || !delivered) {
        why = "the header changed while the image was opened";
        return std::nullopt;
    }
    // GDAL holds raster sizes in a signed int, hence the upper limit.
    if (tags.width == 0 || tags.height == 0 || tags.width > 0x7FFFFFFF || tags.height > 0x7FFFFFFF) {
        why = "NCOLS " + std::to_string(layout.width) + " by NROWS " + std::to_string(layout.height) +
              " is no image size";
        return std::nullopt;
    }
    // This has to come before the casts to unsigned below, where an offset of -1 would become
    // 18446744073709551615.
    if (layout.skipBytes < 0 || layout.totalRowBytes < 0 || layout.recordSkipBytes < 0) {
        why = "SKIPBYTES, TOTALROWBYTES and RECORDSKIPBYTES must not be negative";
        return std::nullopt;
    }
    RowFormat format;
    format.width = tags.width;
    format.height = tags.height;
    format.bandCount = tags.bandCount;
    format.bits = tags.bitsPerSample;
    format.bigEndian = keys.bigEndian;
    format.firstRowOffset = static_cast<std::uint64_t>(layout.skipBytes);
    format.rowStride = static_cast<std::uint64_t>(layout.totalRowBytes);
    format.deliveredBytes = *delivered;
    if (format.bandCount == 1) {
        return planOneBand(format, keys, why);
    }
    if (format.bandCount == 3) {
        return planThreeBands(format, keys, why);
    }
    why = "NBANDS " + std::to_string(layout.bandCount) + " is not supported (1 and 3 are)";
    return std::nullopt;
}

// Nothing is checked here: format must come from planRowFormat, and row must hold the bytes it was
// planned for. The band count is tested first because a three-band format also has 8 bits and
// would otherwise be copied as a single band. A one-band format ignores band.
void extractBand(const RowFormat& format, const std::uint8_t* row, std::uint32_t band, void* out) {
    if (format.bandCount == 3) {
        takeInterleaved(row, format.width, band, static_cast<std::uint8_t*>(out));
    } else if (format.bits == 16) {
        // Signed 16-bit samples take this path too, as only their bit pattern is stored; out must
        // be aligned for 16-bit values.
        decode16(row, format.width, format.bigEndian, static_cast<std::uint16_t*>(out));
    } else if (format.bits == 8) {
        std::memcpy(out, row, format.width);
    } else {
        unpackSamples(row, format.width, format.bits, static_cast<std::uint8_t*>(out));
    }
}

}  // namespace kaspotrd::gdal
