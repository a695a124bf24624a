// PNG output through libpng: a palette image for one band, RGB for three.
//
// libpng reports errors by longjmp; each call into it sits in a function of its own that holds no C++ object,
// and the failure is turned into an exception only after that function has returned.
#include <png.h>

#include <csetjmp>

#include "encoders.h"
#include "exit_codes.h"

namespace kaspot {

namespace {

// libpng's message for the latest error, kept for kaspot's own message.
void noteError(png_structp png, png_const_charp message) {
    auto* note = static_cast<char*>(png_get_error_ptr(png));
    // The error pointer is the encoder's message_, whose 256 bytes match the bound here; a longer
    // message is cut.
    std::snprintf(note, 256, "%s", message);
    // libpng requires that an error handler not return. The jump lands in the setjmp of the
    // wrapper that made the call, which then returns false.
    std::longjmp(png_jmpbuf(png), 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

bool writeHeader(png_structp png, png_infop info, std::FILE* file, const RasterShape& shape, png_color* colours) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    // By default libpng refuses sides over a million pixels. Raising the limits to the format's
    // own maximum has to come before png_set_IHDR, which checks them.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    bool palette = shape.bands == 1;
    png_set_IHDR(png, info, shape.width, shape.height, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, colours, 256);
        // Palette indices are labels rather than intensities, so differences between neighbours
        // seldom compress better than the indices themselves.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    return true;
}

bool writeOneRow(png_structp png, const std::uint8_t* row) {
    // A jump target is valid only while the function that called setjmp is still running, so each
    // wrapper sets its own before calling libpng.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_write_row(png, row);
    return true;
}

bool writeEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}

// Constructing it writes everything that precedes the pixels; then come the rows from top to
// bottom, then finish. Destroying it without finish frees libpng's state but writes no end chunk,
// and the FILE is left open for its owner in either case.
class PngEncoder : public RowEncoder {
public:
    PngEncoder(std::FILE* file, std::string name, const RasterShape& shape) : name_(std::move(name)) {
        if (shape.width > PNG_UINT_31_MAX || shape.height > PNG_UINT_31_MAX) {
            throw HostError(exitUnsupported, "PNG cannot hold an image of " + std::to_string(shape.width) + " x " +
                                                 std::to_string(shape.height) + " pixels");
        }
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, message_, noteError, ignoreWarning);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (info_ == nullptr) {
            // A constructor that throws runs no destructor, so a png_ made without its info_ is
            // freed here.
            release();
            throw HostError(exitUnexpected, "out of memory setting up the PNG encoder");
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
        if (!writeOneRow(png_, row)) {
            fail();
        }
    }

    void finish() override {
        if (!writeEnd(png_)) {
            fail();
        }
    }

private:
    [[noreturn]] void fail() const { throw HostError(exitOutputFailed, "cannot write " + name_ + ": " + message_); }

    // libpng sets the pointers it is given to null, so a repeated call finds nothing left to free.
    void release() { png_destroy_write_struct(png_ ? &png_ : nullptr, info_ ? &info_ : nullptr); }

    std::string name_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_color colours_[256]{};
    char message_[256] = "";
};

}  // namespace

std::unique_ptr<RowEncoder> makePngEncoder(std::FILE* file, const std::string& name, const RasterShape& shape) {
    return std::make_unique<PngEncoder>(file, name, shape);
}

}  // namespace kaspot
