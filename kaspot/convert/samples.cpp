// What kaspot makes of one band's samples, and what it refuses to write of them.
#include "convert/samples.h"

#include <string>

#include "host/palette.h"
#include "system/exit_error.h"

namespace kaspot {

namespace host = kaspotrd::host;

namespace {

[[noreturn]] void unsupported(const std::string& message) { throw ExitError(exitUnsupported, message); }

bool knownOneBandBits(std::uint32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

const char* formatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::png:
            return "PNG";
        case OutputFormat::tiff:
            return "TIFF";
        case OutputFormat::ppm:
            return "PPM";
        case OutputFormat::pgm:
            break;
    }
    return "PGM";
}

void checkSampleSize(const std::string& image, std::uint32_t bits, std::uint32_t bands) {
    if (bands == 3 && bits != 8) {
        unsupported(image + " has three bands of " + std::to_string(bits) +
                    " bits per sample; kaspot converts three bands of 8-bit samples only");
    }
    if (!knownOneBandBits(bits)) {
        unsupported(image + " has " + std::to_string(bits) +
                    " bits per sample; kaspot converts one band of 1, 2, 4, 8 or 16 bits");
    }
}

// Signed samples go as values to TIFF alone: PNG, PGM and PPM have no sign. A palette image's colours are by the
// stored codes, whatever their sign, so its PNG and PPM keep them; its PGM would hold the codes as values.
void checkSignedFormat(const std::string& image, std::uint32_t bits, bool palette, OutputFormat format) {
    bool colours = palette && (format == OutputFormat::png || format == OutputFormat::ppm);
    if (format != OutputFormat::tiff && !colours) {
        unsupported(image + " has signed " + std::to_string(bits) + "-bit samples (PIXELTYPE SIGNEDINT), which " +
                    formatName(format) + " cannot hold; write a .tif, or ask --stretch for 8-bit greys");
    }
}

// 16-bit values go as they are to TIFF, and unsigned to PNG and PGM; PPM holds colours, which they are not.
void checkSixteenBitFormat(const std::string& image, OutputFormat format) {
    if (format == OutputFormat::ppm) {
        unsupported(image +
                    " has 16-bit samples, which PPM's colours would not keep; write a .tif, .png or .pgm, "
                    "or ask --stretch for 8-bit greys");
    }
}

void checkStretch(const std::string& image, std::uint32_t bands, const Palette& palette) {
    if (bands != 1) {
        unsupported("--stretch maps one band to greys and " + image + " has three");
    }
    if (!host::isGreyRamp(palette)) {
        unsupported("--stretch maps sample values to greys and " + image +
                    " has a colour table, whose colours it would lose; convert it without --stretch");
    }
}

}  // namespace

SamplePlan planSamples(const host::OpenedImage& opened, std::uint32_t bits, std::uint32_t bands, OutputFormat format,
                       const StretchRequest& stretch) {
    const std::string& image = opened.path();
    checkSampleSize(image, bits, bands);
    const kaspotrd::rules::SampleEncoding& encoding = opened.sampleEncoding();
    SamplePlan plan;
    plan.bits = bits;
    plan.signedSamples = kaspotrd::rules::samplesSigned(bits, encoding);
    plan.stretch = stretch.asked;
    plan.low = stretch.low;
    plan.high = stretch.high;
    if (stretch.asked) {
        checkStretch(image, bands, opened.palette());
    }
    const bool palette = bands == 1 && !host::isGreyRamp(opened.palette());
    if (bits == 8 && !stretch.asked) {
        if (plan.signedSamples) {
            checkSignedFormat(image, bits, palette, format);
        }
        return plan;
    }
    // Its sign, and a stretch's range, hang on that value: GDAL's own reader may read it otherwise.
    if (!encoding.noDataWord.empty() && (bits == 16 || stretch.asked)) {
        unsupported(image + "'s header gives the no-data value " + encoding.noDataWord + ", which is no plain number");
    }
    plan.bigEndian = encoding.bigEndian;
    plan.noData = encoding.noData;
    if (bits < 8 && encoding.pixelTypeSigned) {
        unsupported(image + " has signed samples of " + std::to_string(bits) +
                    " bits (PIXELTYPE SIGNEDINT); kaspot converts signed samples of 8 and 16 bits only");
    }
    if (bits == 16 && !stretch.asked) {
        if (palette) {
            unsupported(image + " has 16-bit samples and a colour table of 256 colours, which they cannot index");
        }
        if (plan.signedSamples) {
            checkSignedFormat(image, bits, false, format);
        }
        checkSixteenBitFormat(image, format);
    }
    return plan;
}

void applySamplePlan(const SamplePlan& plan, RasterShape& shape) {
    if (plan.stretch) {
        shape.palette = host::greyRamp();
        shape.grey = true;
        return;
    }
    shape.signedSamples = plan.signedSamples;
    if (plan.bits == 16) {
        shape.sampleBytes = 2;
        shape.palette = host::greyRamp();
        shape.grey = true;
        return;
    }
    if (plan.bits < 8 && shape.grey) {
        // Indices 0 to 2^bits - 1 into the grey ramp would all look black.
        const unsigned top = (1u << plan.bits) - 1;
        for (unsigned value = 0; value <= top; ++value) {
            auto grey = static_cast<std::uint8_t>(value * 255 / top);
            shape.palette[value] = KaColorEntry{grey, grey, grey, 255};
        }
        shape.grey = false;
    }
}

}  // namespace kaspot
