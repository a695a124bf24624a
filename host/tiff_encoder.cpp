// TIFF output through libtiff: a palette image for one band, RGB for three, with the reader's resolution.
#include <tiffio.h>

#include <cmath>
#include <cstdarg>
#include <vector>

#include "encoders.h"
#include "exit_codes.h"
#include "host_platform.h"

namespace kaspot {

namespace {

// libtiff's message for the latest error, kept for kaspot's own message instead of being printed. libtiff calls
// its handler on the thread that made the failing call, so conversions side by side each keep their own.
thread_local char tiffMessage[512];

void noteTiffError(const char* module, const char* format, va_list arguments) {
    int used = std::snprintf(tiffMessage, sizeof tiffMessage, "%s: ", module != nullptr ? module : "libtiff");
    std::vsnprintf(tiffMessage + used, sizeof tiffMessage - static_cast<std::size_t>(used), format, arguments);
}

// Above this many bytes of pixels a classic TIFF's 32-bit offsets may not reach the end: write BigTIFF.
constexpr std::uint64_t classicTiffLimit = 3'800'000'000ull;

// TIFF colour maps hold 16-bit intensities: v × 257 maps 0..255 onto 0..65535 exactly.
constexpr std::uint16_t widen(std::uint8_t value) { return static_cast<std::uint16_t>(value * 257u); }

bool usableResolution(const std::optional<float>& value) { return value && std::isfinite(*value) && *value > 0.0f; }

class TiffEncoder : public RowEncoder {
public:
    TiffEncoder(std::FILE* file, std::string name, const RasterShape& shape, bool compress)
        : name_(std::move(name)), shape_(shape), compress_(compress) {
        static const bool handlersSet = [] {
            TIFFSetErrorHandler(noteTiffError);
            TIFFSetWarningHandler(nullptr);
            return true;
        }();
        static_cast<void>(handlersSet);
        tiffMessage[0] = '\0';
        std::uint64_t pixelBytes = std::uint64_t{shape.width} * shape.height * shape.bands;
        int descriptor = platform::duplicateForTiff(file);
        tiff_ = descriptor < 0 ? nullptr
                               : TIFFFdOpen(descriptor, name_.c_str(), pixelBytes > classicTiffLimit ? "w8" : "w");
        if (tiff_ == nullptr) {
            if (descriptor >= 0) {
                platform::closeTiffDuplicate(descriptor);
            }
            fail();
        }
        if (!writeFields()) {
            fail();
        }
    }

    ~TiffEncoder() override {
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
    }

    void writeRow(const std::uint8_t* row) override {
        // libtiff takes a non-const buffer; it changes it only for a predictor, and none is set.
        if (TIFFWriteScanline(tiff_, const_cast<std::uint8_t*>(row), nextRow_++, 0) < 0) {
            fail();
        }
    }

    void finish() override {
        bool written = TIFFFlush(tiff_) == 1;
        TIFFClose(tiff_);
        tiff_ = nullptr;
        if (!written) {
            fail();
        }
    }

private:
    bool writeFields() {
        bool palette = shape_.bands == 1;
        bool ok = TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, shape_.width) &&
                  TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, shape_.height) &&
                  TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 8) &&
                  TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, shape_.bands) &&
                  TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB) &&
                  TIFFSetField(tiff_, TIFFTAG_COMPRESSION, compress_ ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE) &&
                  TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
        if (ok && palette) {
            ok = writeColourMap();
        }
        if (ok && usableResolution(shape_.xResolution) && usableResolution(shape_.yResolution)) {
            ok = TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, *shape_.xResolution) &&
                 TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, *shape_.yResolution) &&
                 TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(shape_.resolutionUnit));
        }
        return ok;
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

    [[noreturn]] void fail() const {
        const char* reason = tiffMessage[0] != '\0' ? tiffMessage : "libtiff failed";
        throw HostError(exitOutputFailed, "cannot write " + name_ + ": " + reason);
    }

    std::string name_;
    RasterShape shape_;
    bool compress_;
    TIFF* tiff_ = nullptr;
    std::uint32_t nextRow_ = 0;
};

}  // namespace

std::unique_ptr<RowEncoder> makeTiffEncoder(std::FILE* file, const std::string& name, const RasterShape& shape,
                                            bool compress) {
    return std::make_unique<TiffEncoder>(file, name, shape, compress);
}

}  // namespace kaspot
