// TIFF output through libtiff: RGB for three bands; for one, grey levels when its colours are the grey ramp,
// else a palette image; 16-bit samples as values, signed ones with SampleFormat 2; with the reader's resolution.
// A file of 16-bit samples is big-endian, as they come, so that its strips hold the rows as they are.
// Deflate strips are compressed at once on several threads with libdeflate and handed to libtiff in order as
// raw strips; a strip's rows are fixed by the row's size alone, so the output is the same whatever the thread
// count. Every strip is stored with the horizontal predictor (each sample as its difference from the one to its
// left), which makes smooth images much smaller; palette indices too, since colour tables mostly follow the
// order of the values (a terrain's indices came out at two thirds of the bytes). Uncompressed rows are gathered in
// blocks of about 1 MiB (or put straight into the block by the caller), each handed to libtiff raw as well, one
// write each, eight blocks to a strip.
#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "encode/encoders.h"
#include "encode/geotiff_tags.h"
#include "encode/ordered_workers.h"
#include "encode/row_block.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

namespace {

using Bytes = std::vector<std::uint8_t>;

// libtiff's message for the first error of a file, kept for kaspot's own message instead of being printed (a
// later one, from the flush TIFFClose tries after a failure, would hide it). libtiff calls its handler on the
// thread that made the failing call, so conversions side by side each keep their own.
// A failed write leaves its cause in errno, which libtiff's own words ("Write error at scanline 192", "IO error
// writing tag data") leave out: errno is cleared before each call of libtiff's that writes, so that whatever it
// holds when the handler runs is that call's cause, and the message then starts with the system's text.
thread_local char tiffMessage[512];

void noteTiffError(const char* module, const char* given, va_list arguments) {
    int cause = errno;
    if (tiffMessage[0] != '\0') {
        return;
    }
    char said[400];
    int used = std::snprintf(said, sizeof said, "%s: ", module != nullptr ? module : "libtiff");
    used = std::clamp(used, 0, static_cast<int>(sizeof said) - 1);
    std::vsnprintf(said + used, sizeof said - static_cast<std::size_t>(used), given != nullptr ? given : "", arguments);
    if (cause != 0) {
        std::snprintf(tiffMessage, sizeof tiffMessage, "%s (%s)", std::strerror(cause), said);
    } else {
        std::snprintf(tiffMessage, sizeof tiffMessage, "%s", said);
    }
}

// Before a call of libtiff's that may write: a cause left from an earlier call is not this one's.
void clearSystemCause() { errno = 0; }

// Above this many bytes of pixels a classic TIFF's 32-bit offsets may not reach the end: write BigTIFF.
constexpr std::uint64_t classicTiffLimit = 3'800'000'000ull;

// libtiff's mode for the file: BigTIFF for many pixels, big-endian for 16-bit samples (8-bit files in the
// machine's order, as they always were).
const char* openMode(const RasterShape& shape, std::uint64_t pixelBytes) {
    bool big = pixelBytes > classicTiffLimit;
    if (shape.sampleBytes == 2) {
        return big ? "w8b" : "wb";
    }
    return big ? "w8" : "w";
}

// A Deflate strip holds as many whole rows as fit in this many bytes, at least one: libtiff's own default.
// Measured on one thread with libdeflate at level 6, strips of one 24,000-byte row took 0.7 of the time of
// strips of 11 rows (264 KB) and came out no larger; on narrower rows strips of 3 to 12 KB were the fastest:
// libdeflate's matching costs more a byte the longer its input (bench/README.md).
constexpr std::size_t deflateStripBytes = std::size_t{8} * 1024;

// TIFF colour maps hold 16-bit intensities: v × 257 maps 0..255 onto 0..65535 exactly.
constexpr std::uint16_t widen(std::uint8_t value) { return static_cast<std::uint16_t>(value * 257u); }

bool usableResolution(float value) { return std::isfinite(value) && value > 0.0f; }

// The rows of a Deflate strip: at most deflateStripBytes, at least one row.
std::uint32_t deflateStripRows(const RasterShape& shape) {
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, deflateStripBytes / rowBytesOf(shape)));
}

// The open file and its fields, common to both ways of writing strips.
class TiffFile {
public:
    TiffFile(std::FILE* file, std::string name, const RasterShape& shape, bool deflate, std::size_t rowsPerStrip)
        : name_(std::move(name)),
          shape_(shape),
          rowsPerStrip_(static_cast<std::uint32_t>(std::min<std::size_t>(rowsPerStrip, shape.height))) {
        static const bool handlersSet = [] {
            TIFFSetErrorHandler(noteTiffError);
            TIFFSetWarningHandler(nullptr);
            return true;
        }();
        static_cast<void>(handlersSet);
        tiffMessage[0] = '\0';
        std::uint64_t pixelBytes = std::uint64_t{rowBytesOf(shape)} * shape.height;
        int descriptor = os::duplicateForTiff(file);
        clearSystemCause();
        registerGeoTiffTags();
        tiff_ = descriptor < 0 ? nullptr : TIFFFdOpen(descriptor, name_.c_str(), openMode(shape, pixelBytes));
        if (tiff_ == nullptr) {
            if (descriptor >= 0) {
                os::closeTiffDuplicate(descriptor);
            }
            fail();
        }
        clearSystemCause();
        if (!writeFields(deflate)) {
            // The destructor does not run for a constructor that throws.
            TIFFCleanup(tiff_);
            os::closeTiffDuplicate(descriptor);
            fail();
        }
    }

    ~TiffFile() {
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* tiff() { return tiff_; }
    std::uint32_t rowsPerStrip() const { return rowsPerStrip_; }

    void close() {
        clearSystemCause();
        bool written = TIFFFlush(tiff_) == 1;
        TIFFClose(tiff_);
        tiff_ = nullptr;
        if (!written) {
            fail();
        }
    }

    [[noreturn]] void fail() const {
        const char* reason = tiffMessage[0] != '\0' ? tiffMessage : "libtiff failed";
        throw ExitError(exitOutputFailed, "cannot write " + name_ + ": " + reason);
    }

private:
    bool writeFields(bool deflate) {
        bool palette = shape_.bands == 1 && !shape_.grey;
        std::uint16_t photometric = palette             ? PHOTOMETRIC_PALETTE
                                    : shape_.bands == 1 ? PHOTOMETRIC_MINISBLACK
                                                        : PHOTOMETRIC_RGB;
        bool ok = TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, shape_.width) &&
                  TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, shape_.height) &&
                  TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 8 * shape_.sampleBytes) &&
                  TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, shape_.bands) &&
                  TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, photometric) &&
                  TIFFSetField(tiff_, TIFFTAG_COMPRESSION, deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE) &&
                  TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, rowsPerStrip_);
        if (ok && shape_.signedSamples) {
            ok = TIFFSetField(tiff_, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
        }
        if (ok && deflate) {
            ok = TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        if (ok && palette) {
            ok = writeColourMap();
        }
        if (ok && shape_.xResolution && shape_.yResolution && usableResolution(*shape_.xResolution) &&
            usableResolution(*shape_.yResolution)) {
            ok = TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, *shape_.xResolution) &&
                 TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, *shape_.yResolution) &&
                 TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(shape_.resolutionUnit));
        }
        return ok && writeGeoTiffTags(tiff_, shape_.geo);
    }

    bool writeColourMap() {
        std::vector<std::uint16_t> red(256), green(256), blue(256);
        for (std::size_t index = 0; index < 256; ++index) {
            red[index] = widen(shape_.palette[index].red);
            green[index] = widen(shape_.palette[index].green);
            blue[index] = widen(shape_.palette[index].blue);
        }
        return TIFFSetField(tiff_, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) == 1;
    }

    std::string name_;
    RasterShape shape_;
    std::uint32_t rowsPerStrip_;
    TIFF* tiff_ = nullptr;
};

// Uncompressed strips hold as many of the blocks of about 1 MiB that the rows are gathered in as make about
// this many bytes, each block appended to its strip as it fills: strips larger than libvips' (128 rows) keep the
// strip tables, and so the file, smaller than its.
constexpr std::size_t uncompressedStripBytes = std::size_t{8} << 20;

class UncompressedTiffEncoder : public RowEncoder {
public:
    UncompressedTiffEncoder(std::FILE* file, std::string name, const RasterShape& shape)
        : block_(rowBytesOf(shape), RowBlock::defaultBytes),
          blocksPerStrip_(
              std::max<std::size_t>(1, uncompressedStripBytes / (block_.rowsPerBlock() * block_.rowBytes()))),
          file_(file, std::move(name), shape, false, block_.rowsPerBlock() * blocksPerStrip_) {}

    void writeRow(const std::uint8_t* row) override {
        if (block_.rowsPerBlock() == 1) {
            appendToStrip(row, block_.rowBytes());
            return;
        }
        block_.add(row);
        writeBlockWhenFull();
    }

    std::uint8_t* nextRowPlace() override { return block_.nextRow(); }

    void rowPlaced() override {
        block_.rowWritten();
        writeBlockWhenFull();
    }

    void finish() override {
        writeBlock();
        file_.close();
    }

private:
    void writeBlockWhenFull() {
        if (block_.full()) {
            writeBlock();
        }
    }

    void writeBlock() {
        if (!block_.empty()) {
            appendToStrip(block_.data(), block_.size());
            block_.clear();
        }
    }

    // One block (or one row) onto the end of its strip. libtiff takes a non-const buffer; it changes a raw strip
    // only to reverse bits, which no field asks for.
    void appendToStrip(const std::uint8_t* bytes, std::size_t count) {
        auto strip = static_cast<std::uint32_t>(blocksWritten_++ / blocksPerStrip_);
        clearSystemCause();
        if (TIFFWriteRawStrip(file_.tiff(), strip, const_cast<std::uint8_t*>(bytes), static_cast<tmsize_t>(count)) <
            0) {
            file_.fail();
        }
    }

    RowBlock block_;
    std::size_t blocksPerStrip_;
    TiffFile file_;
    std::size_t blocksWritten_ = 0;
};

// The strips a worker takes at once: as many whole strips as make at most this many bytes of rows, at least one.
// Handing over one strip of a few KiB at a time, the thread that reads the rows and writes the strips was busy
// all the time while the workers waited.
constexpr std::size_t deflateSlotBytes = std::size_t{64} * 1024;

// One slot's strips: their rows one after the other (the first filled bytes of rows), and each strip's
// compressed bytes.
struct StripGroup {
    Bytes rows;
    std::size_t filled = 0;
    std::vector<Bytes> compressed;
};

// TIFF's horizontal predictor: each sample less the same band's sample to its left, the first pixel of a row
// kept. Written from rows into out, front to back, so that the compiler can do many samples at once.
void differenceRows(const std::uint8_t* rows, std::size_t bytes, std::size_t rowBytes, std::size_t pixelBytes,
                    Bytes& out) {
    out.resize(bytes);
    for (std::size_t start = 0; start < bytes; start += rowBytes) {
        const std::uint8_t* row = rows + start;
        std::uint8_t* to = out.data() + start;
        std::size_t head = std::min(pixelBytes, rowBytes);
        std::copy(row, row + head, to);
        for (std::size_t at = head; at < rowBytes; ++at) {
            to[at] = static_cast<std::uint8_t>(row[at] - row[at - pixelBytes]);
        }
    }
}

// The same for one band of big-endian 16-bit samples: each difference is taken modulo 2^16.
void differenceRows16(const std::uint8_t* rows, std::size_t bytes, std::size_t rowBytes, Bytes& out) {
    out.resize(bytes);
    for (std::size_t start = 0; start < bytes; start += rowBytes) {
        const std::uint8_t* row = rows + start;
        std::uint8_t* to = out.data() + start;
        std::copy(row, row + std::min<std::size_t>(2, rowBytes), to);
        unsigned left = (unsigned{row[0]} << 8) | row[1];
        for (std::size_t at = 2; at + 1 < rowBytes; at += 2) {
            unsigned sample = (unsigned{row[at]} << 8) | row[at + 1];
            unsigned difference = (sample - left) & 0xFFFFu;
            to[at] = static_cast<std::uint8_t>(difference >> 8);
            to[at + 1] = static_cast<std::uint8_t>(difference);
            left = sample;
        }
    }
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

class DeflateTiffEncoder : public RowEncoder {
public:
    DeflateTiffEncoder(std::FILE* file, std::string name, const RasterShape& shape, const Compression& compression)
        : file_(file, std::move(name), shape, true, deflateStripRows(shape)),
          rowBytes_(rowBytesOf(shape)),
          pixelBytes_(shape.bands),
          wideSamples_(shape.sampleBytes == 2),
          height_(shape.height),
          level_(compression.level),
          stripBytes_(std::size_t{file_.rowsPerStrip()} * rowBytes_),
          groupBytes_(stripBytes_ * std::max<std::size_t>(1, deflateSlotBytes / stripBytes_)),
          groups_(OrderedWorkers::slotsFor(compression.threads)),
          compressors_(std::max(1u, compression.threads)),
          differences_(std::max(1u, compression.threads)),
          workers_(
              compression.threads,
              [this](std::size_t slot, std::size_t worker) {
                  compress(slot, worker);
              },
              [this](std::size_t slot) {
                  emit(slot);
              }) {}

    void writeRow(const std::uint8_t* row) override {
        std::copy(row, row + rowBytes_, nextRowPlace());
        rowPlaced();
    }

    // Rows go straight into the group of strips being filled: the predictor reads them into a copy of its own.
    std::uint8_t* nextRowPlace() override {
        if (!filling_) {
            slot_ = workers_.freeSlot();
            groups_[slot_].rows.resize(groupBytes_);
            groups_[slot_].filled = 0;
            filling_ = true;
        }
        return groups_[slot_].rows.data() + groups_[slot_].filled;
    }

    void rowPlaced() override {
        StripGroup& group = groups_[slot_];
        group.filled += rowBytes_;
        ++nextRow_;
        if (group.filled == groupBytes_ || nextRow_ == height_) {
            filling_ = false;
            workers_.submit(slot_);
        }
    }

    void finish() override {
        workers_.drain();
        file_.close();
    }

private:
    // On a worker: each strip of the group as one zlib stream, as TIFF's Deflate compression holds it.
    void compress(std::size_t slot, std::size_t worker) {
        Compressor& compressor = compressors_[worker];
        if (!compressor) {
            compressor.reset(libdeflate_alloc_compressor(level_));
            if (!compressor) {
                throw std::bad_alloc();
            }
        }
        StripGroup& group = groups_[slot];
        Bytes& difference = differences_[worker];
        std::size_t strips = (group.filled + stripBytes_ - 1) / stripBytes_;
        group.compressed.resize(strips);
        for (std::size_t strip = 0; strip < strips; ++strip) {
            std::size_t start = strip * stripBytes_;
            std::size_t bytes = std::min(stripBytes_, group.filled - start);
            if (wideSamples_) {
                differenceRows16(group.rows.data() + start, bytes, rowBytes_, difference);
            } else {
                differenceRows(group.rows.data() + start, bytes, rowBytes_, pixelBytes_, difference);
            }
            Bytes& compressed = group.compressed[strip];
            compressed.resize(libdeflate_zlib_compress_bound(compressor.get(), bytes));
            compressed.resize(libdeflate_zlib_compress(compressor.get(), difference.data(), bytes, compressed.data(),
                                                       compressed.size()));
        }
    }

    void emit(std::size_t slot) {
        for (Bytes& compressed : groups_[slot].compressed) {
            clearSystemCause();
            if (TIFFWriteRawStrip(file_.tiff(), nextStrip_++, compressed.data(),
                                  static_cast<tmsize_t>(compressed.size())) < 0) {
                file_.fail();
            }
        }
    }

    TiffFile file_;
    std::size_t rowBytes_;
    std::size_t pixelBytes_;
    bool wideSamples_;  // one band of 16-bit samples
    std::uint32_t height_;
    int level_;
    std::size_t stripBytes_;               // the rows of a whole strip
    std::size_t groupBytes_;               // the rows of a whole group of strips
    std::vector<StripGroup> groups_;       // one a slot
    std::vector<Compressor> compressors_;  // one a worker
    std::vector<Bytes> differences_;       // one a worker: the predicted strip
    std::size_t slot_ = 0;
    bool filling_ = false;
    std::uint32_t nextRow_ = 0;
    std::uint32_t nextStrip_ = 0;
    OrderedWorkers workers_;  // last, so that its threads stop before the strips they work on go
};

}  // namespace

std::unique_ptr<RowEncoder> makeTiffEncoder(std::FILE* file, const std::string& name, const RasterShape& shape,
                                            const Compression& compression) {
    if (!compression.tiffDeflate) {
        return std::make_unique<UncompressedTiffEncoder>(file, name, shape);
    }
    return std::make_unique<DeflateTiffEncoder>(file, name, shape, compression);
}

}  // namespace kaspot
