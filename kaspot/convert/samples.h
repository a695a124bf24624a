// What kaspot makes of one band's samples beyond 8 bits: 16-bit samples kept as values, sub-byte samples
// unpacked to one byte each, and the stretch to 8-bit greys; and what it refuses to write of them.
#ifndef KASPOT_CONVERT_SAMPLES_H
#define KASPOT_CONVERT_SAMPLES_H

#include <cstdint>
#include <optional>

#include "encode/encoders.h"
#include "encode/output_format.h"
#include "host/opened_image.h"

namespace kaspot {

// --stretch: one band mapped linearly to 8-bit greys, low to 0 and high to 255, clamped; without a range, the
// image's own lowest and highest samples, its no-data value left out.
struct StretchRequest {
    bool asked = false;
    std::optional<double> low;
    std::optional<double> high;
};

// The samples the module delivers for one band, and what is written of them.
struct SamplePlan {
    std::uint32_t bits = 8;      // as stored: 1, 2, 4, 8 or 16
    bool bigEndian = true;       // 16 bits, by the header's BYTEORDER
    bool signedSamples = false;  // two's complement: 16 bits by PIXELTYPE (or a negative no-data value), 8 by SIGNEDINT
    std::optional<double> noData;  // left out of a stretch's own range, and written as 0 by a stretch
    bool stretch = false;
    std::optional<double> low;  // a stretch's given range; none: the image's own
    std::optional<double> high;
};

// The plan for opened's samples of bits bits in bands bands, written in format as stretch asks. Three bands
// and eight bits without a stretch come out as they always did. Throws ExitError(exitUnsupported) for what
// kaspot would write wrongly: a sample size other than 8 in three bands, or other than 1, 2, 4, 8 and 16 in one;
// signed sub-byte samples; signed samples to PNG, PGM or PPM (but for the colours of a palette image in PNG and
// PPM), and 16-bit ones to PPM, without a stretch; a stretch of three bands or of an image with a colour table; a
// 16-bit image with a colour table, whose colours 16-bit values cannot index; a no-data value that is no plain
// number where it matters.
SamplePlan planSamples(const kaspotrd::host::OpenedImage& opened, std::uint32_t bits, std::uint32_t bands,
                       OutputFormat format, const StretchRequest& stretch);

// What the plan makes of shape's samples, palette and grey: a stretch writes grey levels; 16-bit samples are
// written as values (two bytes each, signed or not); sub-byte samples as indices, into the image's colour table or,
// for a grey image, into greys spread over 0 to 255 so that the top value is white.
void applySamplePlan(const SamplePlan& plan, RasterShape& shape);

}  // namespace kaspot

#endif  // KASPOT_CONVERT_SAMPLES_H
