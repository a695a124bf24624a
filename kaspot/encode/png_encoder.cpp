// PNG output: RGB for three bands; for one, a grey image when its colours are the grey ramp, else a palette
// image. Every row gets the filter libpng would choose for RGB or grey, palette indices included: colour tables
// mostly follow the order of the values, and the choice falls to None where filtering does not pay. libpng writes the
// chunks; the image data is one zlib stream made of pieces of rows compressed at once on several threads, as parallel
// gzip tools make theirs.
//
// Each piece is raw deflate ending on a byte boundary (a sync flush; the last one finishes the stream), primed
// with the last 32 KiB of filtered data before it as its dictionary, so that it compresses nearly as well as
// one stream would. The pieces' Adler-32 sums are combined in order, and the zlib header and trailer are
// written here. Pieces are cut by rows alone, so the output is the same whatever the thread count.
//
// libpng reports errors by longjmp; each call into it sits in a function of its own that holds no C++ object,
// and the failure is turned into an exception only after that function has returned.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "encode/encoders.h"
#include "encode/ordered_workers.h"
#include "encode/png_filter.h"
#include "system/exit_error.h"

namespace kaspot {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A piece holds rows of about this many filtered bytes: enough to keep a thread busy and the loss of each
// piece's fresh start small, while a few pieces per thread stay a few MiB.
constexpr std::size_t pieceBytes = std::size_t{256} * 1024;
// Deflate's window: what a piece may refer back to.
constexpr std::size_t windowBytes = std::size_t{32} * 1024;
// An IDAT's length must stay below 2^31; a piece's bytes are split into chunks of at most this many.
constexpr std::size_t longestIdat = std::size_t{1} << 30;
// What zlib takes or gives at once, below its 32-bit counts.
constexpr std::size_t longestSlice = std::size_t{1} << 30;

// libpng's message for the latest error, kept for kaspot's own message. A failed write leaves the error on
// the stream and its cause in errno, which says more than libpng's "Write Error".
void noteError(png_structp png, png_const_charp message) {
    int cause = errno;
    auto* note = static_cast<char*>(png_get_error_ptr(png));
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    bool writeFailed = file != nullptr && std::ferror(file) != 0 && cause != 0;
    std::snprintf(note, 256, "%s", writeFailed ? std::strerror(cause) : message);
    std::longjmp(png_jmpbuf(png), 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The no-data value of a grey image of 16-bit samples as its transparent grey, when it is one.
std::optional<png_uint_16> noDataGrey16(const std::optional<double>& noData) {
    if (!noData || *noData < 0.0 || *noData > 65535.0 || std::isnan(*noData) || std::floor(*noData) != *noData) {
        return std::nullopt;
    }
    return static_cast<png_uint_16>(*noData);
}

// The no-data value of a grey or palette image as its one transparent value (tRNS), which GDAL reads as the
// band's no-data value.
void setTransparentValue(png_structp png, png_infop info, const RasterShape& shape, bool palette) {
    if (shape.bands != 1) {
        return;
    }
    if (!palette && shape.sampleBytes == 2) {
        if (std::optional<png_uint_16> value = noDataGrey16(shape.geo.noData)) {
            png_color_16 grey{};
            grey.gray = *value;
            png_set_tRNS(png, info, nullptr, 0, &grey);
        }
        return;
    }
    std::optional<std::uint8_t> sample = noDataSample(shape.geo.noData, shape.signedSamples);
    if (!sample) {
        return;
    }
    if (palette) {
        std::array<png_byte, 256> alpha{};
        alpha.fill(255);
        alpha[*sample] = 0;
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(*sample) + 1, nullptr);
        return;
    }
    png_color_16 grey{};
    grey.gray = *sample;
    png_set_tRNS(png, info, nullptr, 0, &grey);
}

bool writeHeader(png_structp png, png_infop info, std::FILE* file, const RasterShape& shape, png_color* colours) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    bool palette = shape.bands == 1 && !shape.grey;
    int colourType = palette ? PNG_COLOR_TYPE_PALETTE : shape.bands == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    int depth = shape.sampleBytes == 2 ? 16 : 8;
    png_set_IHDR(png, info, shape.width, shape.height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, colours, 256);
    }
    setTransparentValue(png, info, shape, palette);
    png_write_info(png, info);
    return true;
}

// One IDAT chunk: an optional head, the bytes, an optional tail, one after the other.
struct IdatParts {
    const std::uint8_t* head;
    std::size_t headBytes;
    const std::uint8_t* body;
    std::size_t bodyBytes;
    const std::uint8_t* tail;
    std::size_t tailBytes;
};

bool writeIdat(png_structp png, const IdatParts& parts) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    static const png_byte idat[5] = "IDAT";
    auto length = static_cast<png_uint_32>(parts.headBytes + parts.bodyBytes + parts.tailBytes);
    png_write_chunk_start(png, idat, length);
    png_write_chunk_data(png, parts.head, parts.headBytes);
    png_write_chunk_data(png, parts.body, parts.bodyBytes);
    png_write_chunk_data(png, parts.tail, parts.tailBytes);
    png_write_chunk_end(png);
    return true;
}

bool writeIend(png_structp png) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    static const png_byte iend[5] = "IEND";
    png_write_chunk(png, iend, nullptr, 0);
    return true;
}

// The zlib header as zlib writes it for a 32 KiB window at this level, without a preset dictionary.
std::array<std::uint8_t, 2> zlibHeader(int level) {
    unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((15u - 8u) << 4)) << 8 | levelFlags << 6;
    header += 31 - header % 31;
    return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

std::array<std::uint8_t, 4> bigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Raw deflate, reset for every piece: the same bytes for a piece whichever thread compresses it.
class RawDeflate {
public:
    RawDeflate(int level, int strategy) {
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~RawDeflate() { deflateEnd(&stream_); }
    RawDeflate(const RawDeflate&) = delete;
    RawDeflate& operator=(const RawDeflate&) = delete;

    // Compresses input after dictionary into out; the last piece finishes the stream, the others end on a
    // byte boundary so that the next piece's bytes can follow.
    void compress(const std::uint8_t* dictionary, std::size_t dictionaryBytes, const std::uint8_t* input,
                  std::size_t inputBytes, bool last, Bytes& out) {
        deflateReset(&stream_);
        if (dictionaryBytes > 0) {
            deflateSetDictionary(&stream_, dictionary, static_cast<uInt>(dictionaryBytes));
        }
        out.resize(deflateBound(&stream_, static_cast<uLong>(inputBytes)) + 16);
        stream_.next_in = const_cast<std::uint8_t*>(input);  // zlib's input is not const, yet never written
        stream_.next_out = out.data();
        std::size_t produced = 0;
        std::size_t remaining = inputBytes;
        int status = Z_OK;
        // zlib counts in 32 bits: a row of several GiB is fed and taken in slices.
        do {
            auto slice = static_cast<uInt>(std::min(remaining, longestSlice));
            remaining -= slice;
            stream_.avail_in = slice;
            int flush = remaining > 0 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            do {
                if (produced == out.size()) {
                    out.resize(2 * out.size());
                }
                stream_.next_out = out.data() + produced;
                stream_.avail_out = static_cast<uInt>(std::min(out.size() - produced, longestSlice));
                status = deflate(&stream_, flush);
                produced = static_cast<std::size_t>(stream_.next_out - out.data());
            } while (status == Z_OK && (stream_.avail_in > 0 || stream_.avail_out == 0));
        } while (remaining > 0 && status == Z_OK);
        out.resize(produced);
    }

private:
    z_stream stream_{};
};

// Rows handed to a worker: the rows before the piece that it needs (the one above the first, and those whose
// filtered bytes make the dictionary), then the piece's own.
struct Piece {
    Bytes rows;
    std::uint32_t firstRow = 0;  // the image row of rows' first
    std::size_t leadRows = 0;    // rows before the piece's own
    std::size_t rowCount = 0;
    bool last = false;
    Bytes compressed;
    std::uint32_t adler = 0;  // of the piece's own filtered bytes
    std::size_t filteredBytes = 0;
};

// What a worker keeps from piece to piece.
struct PngWorker {
    PngWorker(std::size_t rowBytes, unsigned pixelBytes, int level)
        : filter(rowBytes, pixelBytes), deflate(level, Z_FILTERED) {}
    RowFilter filter;
    RawDeflate deflate;
    Bytes filtered;
};

class PngEncoder : public RowEncoder {
public:
    PngEncoder(std::FILE* file, std::string name, const RasterShape& shape, const Compression& compression)
        : name_(std::move(name)),
          shape_(shape),
          level_(compression.level),
          rowBytes_(rowBytesOf(shape)),
          pieceRows_(std::max<std::size_t>(1, pieceBytes / (rowBytes_ + 1))),
          leadCapacity_((windowBytes + rowBytes_) / (rowBytes_ + 1) + 1),
          pieces_(OrderedWorkers::slotsFor(compression.threads)),
          states_(std::max(1u, compression.threads)),
          workers_(
              compression.threads,
              [this](std::size_t slot, std::size_t worker) {
                  compress(slot, worker);
              },
              [this](std::size_t slot) {
                  emit(slot);
              }) {
        if (shape.width > PNG_UINT_31_MAX || shape.height > PNG_UINT_31_MAX) {
            throw ExitError(exitUnsupported, "PNG cannot hold an image of " + std::to_string(shape.width) + " x " +
                                                 std::to_string(shape.height) + " pixels");
        }
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, message_, noteError, ignoreWarning);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (info_ == nullptr) {
            release();
            throw ExitError(exitUnexpected, "out of memory setting up the PNG encoder");
        }
        for (std::size_t index = 0; index < 256; ++index) {
            colours_[index] =
                png_color{shape.palette[index].red, shape.palette[index].green, shape.palette[index].blue};
        }
        if (!writeHeader(png_, info_, file, shape, colours_)) {
            fail();
        }
    }

    ~PngEncoder() override { release(); }

    void writeRow(const std::uint8_t* row) override {
        if (!filling_) {
            startPiece();
        }
        Piece& piece = pieces_[slot_];
        piece.rows.insert(piece.rows.end(), row, row + rowBytes_);
        ++piece.rowCount;
        ++nextRow_;
        if (piece.rowCount - piece.leadRows == pieceRows_ || nextRow_ == shape_.height) {
            submitPiece(piece);
        }
    }

    void finish() override {
        workers_.drain();
        if (!writeIend(png_)) {
            fail();
        }
    }

private:
    // A new piece starts with the rows kept from the one before.
    void startPiece() {
        slot_ = workers_.freeSlot();
        Piece& piece = pieces_[slot_];
        piece.rows.assign(tail_.begin(), tail_.end());
        piece.leadRows = tail_.size() / rowBytes_;
        piece.rowCount = piece.leadRows;
        piece.firstRow = nextRow_ - static_cast<std::uint32_t>(piece.leadRows);
        filling_ = true;
    }

    void submitPiece(Piece& piece) {
        piece.last = nextRow_ == shape_.height;
        std::size_t kept = std::min(piece.rowCount, leadCapacity_) * rowBytes_;
        tail_.assign(piece.rows.end() - static_cast<std::ptrdiff_t>(kept), piece.rows.end());
        filling_ = false;
        workers_.submit(slot_);
    }

    // On a worker: filters the piece's rows and the lead rows after the first (which is only the row above
    // them, unless it is the image's first row), then compresses the piece's own with the lead as dictionary.
    void compress(std::size_t slot, std::size_t worker) {
        Piece& piece = pieces_[slot];
        std::unique_ptr<PngWorker>& state = states_[worker];
        if (!state) {
            state = std::make_unique<PngWorker>(rowBytes_, shape_.bands * shape_.sampleBytes, level_);
        }
        std::size_t stride = rowBytes_ + 1;
        std::size_t firstFiltered = piece.firstRow == 0 ? 0 : 1;
        state->filtered.resize((piece.rowCount - firstFiltered) * stride);
        for (std::size_t row = firstFiltered; row < piece.rowCount; ++row) {
            const std::uint8_t* above = row == 0 ? state->filter.zeroRow() : piece.rows.data() + (row - 1) * rowBytes_;
            state->filter.filter(piece.rows.data() + row * rowBytes_, above,
                                 state->filtered.data() + (row - firstFiltered) * stride);
        }
        std::size_t leadBytes = (piece.leadRows - firstFiltered) * stride;
        std::size_t dictionaryBytes = std::min(leadBytes, windowBytes);
        const std::uint8_t* own = state->filtered.data() + leadBytes;
        piece.filteredBytes = state->filtered.size() - leadBytes;
        piece.adler = static_cast<std::uint32_t>(adler32_z(1, own, piece.filteredBytes));
        state->deflate.compress(own - dictionaryBytes, dictionaryBytes, own, piece.filteredBytes, piece.last,
                                piece.compressed);
    }

    // In order, on the calling thread: the piece's bytes as IDAT chunks, the zlib header before the first and
    // the combined Adler-32 after the last.
    void emit(std::size_t slot) {
        const Piece& piece = pieces_[slot];
        adler_ =
            static_cast<std::uint32_t>(adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.filteredBytes)));
        std::array<std::uint8_t, 2> header = zlibHeader(level_);
        std::array<std::uint8_t, 4> trailer = bigEndian(adler_);
        std::size_t at = 0;
        do {
            std::size_t bytes = std::min(longestIdat, piece.compressed.size() - at);
            bool first = !headerWritten_ && at == 0;
            bool end = piece.last && at + bytes == piece.compressed.size();
            IdatParts parts{header.data(),  first ? header.size() : 0, piece.compressed.data() + at, bytes,
                            trailer.data(), end ? trailer.size() : 0};
            if (!writeIdat(png_, parts)) {
                fail();
            }
            at += bytes;
        } while (at < piece.compressed.size());
        headerWritten_ = true;
    }

    [[noreturn]] void fail() const { throw ExitError(exitOutputFailed, "cannot write " + name_ + ": " + message_); }

    void release() { png_destroy_write_struct(png_ ? &png_ : nullptr, info_ ? &info_ : nullptr); }

    std::string name_;
    RasterShape shape_;
    int level_;
    std::size_t rowBytes_;
    std::size_t pieceRows_;      // the piece's own rows
    std::size_t leadCapacity_;   // rows kept for the next piece: a window's worth filtered, and the row above
    std::vector<Piece> pieces_;  // one a slot
    std::vector<std::unique_ptr<PngWorker>> states_;  // one a worker
    Bytes tail_;
    std::size_t slot_ = 0;
    bool filling_ = false;
    std::uint32_t nextRow_ = 0;
    std::uint32_t adler_ = 1;
    bool headerWritten_ = false;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_color colours_[256]{};
    char message_[256] = "";
    OrderedWorkers workers_;  // last, so that its threads stop before the pieces they work on go
};

}  // namespace

std::unique_ptr<RowEncoder> makePngEncoder(std::FILE* file, const std::string& name, const RasterShape& shape,
                                           const Compression& compression) {
    return std::make_unique<PngEncoder>(file, name, shape, compression);
}

}  // namespace kaspot
