// Reading back what kaspot wrote.
#include "kaspot/support/decoders.h"

#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <ios>
#include <iterator>

namespace kaspot::testing {

namespace {

// Turns PNG, TIFF and binary Netpbm files into one DecodedImage, so that images from different
// formats can be compared field by field. The decoders throw nothing of their own for a bad file:
// they set error and return what was filled so far, so a caller must look at error first. Samples
// of 8 bits end in pixels, and 16-bit grey samples end as numbers in wideSamples with pixels
// empty. PNG and Netpbm get there through bigEndianSamples, TIFF through readWideTiff, as libtiff
// has already put samples in the machine's byte order. PngFile owns the open file and libpng's
// structures, which lets decodePng return at any step.
struct PngFile {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
        // A member that was never made is passed as null, which libpng accepts, so this works
        // after a failure at any step of opening.
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// Holds no C++ object across the setjmp, so libpng's longjmp skips no destructor.
bool readPng(png_structp png, png_infop info, std::FILE* file, DecodedImage* image, std::uint8_t** rows) {
    // The first pass gets 0 and goes on; an error inside any libpng call below jumps back here
    // with a nonzero value. What was already stored in image stays, as it belongs to the caller.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    int depth = png_get_bit_depth(png, info);
    int type = png_get_color_type(png, info);
    bool wide = depth == 16 && type == PNG_COLOR_TYPE_GRAY;
    // No conversion is asked of libpng, so only layouts whose rows match the byte count computed
    // below may pass: 8-bit palette, RGB or grey, and 16-bit grey. A 4-bit palette or an alpha
    // channel is refused.
    if ((depth != 8 && !wide) ||
        (type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_GRAY)) {
        return false;
    }
    // Set only after the check, so a refused file keeps the default depth of 8 and decodePng skips
    // its 16-bit step.
    image->bitDepth = static_cast<std::uint32_t>(depth);
    image->grey = type == PNG_COLOR_TYPE_GRAY;
    image->width = png_get_image_width(png, info);
    image->height = png_get_image_height(png, info);
    image->samples = type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
        image->hasPalette = true;
        for (int i = 0; i < count; ++i) {
            image->palette.insert(image->palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
        }
    }
    // A row 5 pixels wide takes 15 bytes in RGB and 10 in 16-bit grey. The widening comes first so
    // that the product is not computed in 32 bits.
    std::size_t rowBytes = std::size_t{image->width} * image->samples * (wide ? 2 : 1);
    image->pixels.resize(rowBytes * image->height);
    // libpng wants the pointers of all rows at once and writes through them, so rows needs an
    // entry per row and pixels must not be resized after this.
    for (std::uint32_t row = 0; row < image->height; ++row) {
        rows[row] = image->pixels.data() + std::size_t{row} * rowBytes;
    }
    png_read_image(png, rows);
    // Reads on to the end of the file, so damage after the last pixel row can still be reported as
    // an error.
    png_read_end(png, nullptr);
    return true;
}

// Two bytes a sample, most significant first, as PNG and Netpbm store them.
std::vector<std::int32_t> bigEndianSamples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int32_t> samples;
    // The bytes 0x01 0x2C give 300. Results run from 0 to 65535, never negative, and an odd last
    // byte is dropped.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        samples.push_back(bytes[at] << 8 | bytes[at + 1]);
    }
    return samples;
}

// The rows of a one-band 16-bit TIFF, each sample read as the file's SampleFormat says.
bool readWideTiff(TIFF* tiff, DecodedImage& image) {
    // One 16-bit element per column is a whole scanline only for one band of 16 bits, which
    // decodeTiff has checked before calling.
    std::vector<std::uint16_t> row(image.width);
    for (std::uint32_t number = 0; number < image.height; ++number) {
        if (TIFFReadScanline(tiff, row.data(), number, 0) < 0) {
            return false;
        }
        for (std::uint16_t sample : row) {
            // The bits 0xFFFF become -1 in a signed file and 65535 in an unsigned one.
            image.wideSamples.push_back(image.signedSamples ? std::int32_t{static_cast<std::int16_t>(sample)}
                                                            : std::int32_t{sample});
        }
    }
    return true;
}

}  // namespace

DecodedImage decodePng(const std::string& path) {
    DecodedImage image;
    PngFile png;
    png.file = std::fopen(path.c_str(), "rb");
    // Each step runs only if the one before it worked, so the single test of info covers a failed
    // open and both failed creations.
    png.png = png.file ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    png.info = png.png ? png_create_info_struct(png.png) : nullptr;
    if (png.info == nullptr) {
        image.error = "cannot open " + path;
        return image;
    }
    // Room for the row pointers of the largest image a test writes.
    std::vector<std::uint8_t*> rows(1 << 16);
    if (!readPng(png.png, png.info, png.file, &image, rows.data())) {
        image.error = "libpng could not read " + path;
    }
    if (image.bitDepth == 16) {
        image.wideSamples = bigEndianSamples(image.pixels);
        image.pixels.clear();
    }
    return image;
}

DecodedImage decodeTiff(const std::string& path) {
    DecodedImage image;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        image.error = "libtiff cannot open " + path;
        return image;
    }
    // TIFFGetField takes untyped arguments, so these must have exactly the width libtiff writes
    // for each tag. The defaulted calls fill in the standard's value for an absent tag;
    // photometric has none and stays 0, white-is-zero, which is refused below.
    std::uint16_t samples = 0, bits = 0, photometric = 0, planar = 0, format = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    image.samples = samples;
    image.bitDepth = bits;
    image.signedSamples = format == SAMPLEFORMAT_INT;
    bool wide = bits == 16 && samples == 1 && photometric == PHOTOMETRIC_MINISBLACK;
    image.grey = photometric == PHOTOMETRIC_MINISBLACK;
    // The bands must be interleaved, since one scanline is read per row. 16 bits pass only for one
    // grey band: 16-bit RGB is refused.
    bool expected =
        (bits == 8 || wide) && planar == PLANARCONFIG_CONTIG &&
        ((photometric == PHOTOMETRIC_PALETTE && samples == 1) ||
         (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) || (photometric == PHOTOMETRIC_RGB && samples == 3));
    if (!expected) {
        image.error = "unexpected TIFF layout in " + path;
        TIFFClose(tiff);
        return image;
    }
    // The three arrays belong to libtiff and go with TIFFClose, so their entries are copied. A
    // palette image has passed the check only with 8 bits, hence 256 entries, each kept at its
    // full 16 bits.
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 1) {
        image.hasPalette = true;
        for (int i = 0; i < 256; ++i) {
            image.palette.insert(image.palette.end(), {red[i], green[i], blue[i]});
        }
    }
    // Both tags must be present. The unit is read without a default, so an absent one stays 0 and
    // can be told from one that was written.
    image.hasResolution = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &image.xResolution) == 1 &&
                          TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &image.yResolution) == 1;
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &image.resolutionUnit);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &image.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &image.predictor);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &image.rowsPerStrip);
    image.strips = TIFFNumberOfStrips(tiff);
    if (wide) {
        if (!readWideTiff(tiff, image)) {
            image.error = "libtiff cannot read the rows of " + path;
        }
        TIFFClose(tiff);
        return image;
    }
    std::size_t rowBytes = std::size_t{image.width} * samples;
    image.pixels.resize(rowBytes * image.height);
    for (std::uint32_t row = 0; row < image.height; ++row) {
        // After a failed row the loop stops but still reaches TIFFClose; the rows not read stay
        // zero.
        if (TIFFReadScanline(tiff, image.pixels.data() + row * rowBytes, row, 0) < 0) {
            image.error = "libtiff cannot read row " + std::to_string(row) + " of " + path;
            break;
        }
    }
    TIFFClose(tiff);
    return image;
}

// Binary P5 and P6 with a maxval of 255, or P5 of 65535, one white-space byte after the header as kaspot writes
// it.
DecodedImage decodeNetpbm(const std::string& path) {
    DecodedImage image;
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    unsigned maxval = 0;
    file >> magic >> image.width >> image.height >> maxval;
    // Takes exactly one byte. Skipping all white space would also swallow leading pixels whose
    // value happens to be a space or line break, such as 10.
    file.get();
    bool wide = magic == "P5" && maxval == 65535;
    if (!file || (magic != "P5" && magic != "P6") || (maxval != 255 && !wide)) {
        image.error = "not a binary Netpbm file with maxval 255 (or a P5 of 65535): " + path;
        return image;
    }
    image.samples = magic == "P6" ? 3 : 1;
    image.bitDepth = wide ? 16 : 8;
    image.pixels.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Both missing and surplus bytes are errors: a 4 x 2 P6 must have exactly 24.
    if (image.pixels.size() != std::size_t{image.width} * image.height * image.samples * (wide ? 2 : 1)) {
        image.error = "wrong number of pixel bytes in " + path;
    }
    if (wide) {
        image.wideSamples = bigEndianSamples(image.pixels);
        image.pixels.clear();
    }
    return image;
}

}  // namespace kaspot::testing
