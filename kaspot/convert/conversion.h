// The conversion pipeline: what kaspot writes of an opened image, and the image's rows read through the module,
// each into a buffer guarded against the module or straight into the encoder's block, and encoded.
#ifndef KASPOT_CONVERT_CONVERSION_H
#define KASPOT_CONVERT_CONVERSION_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "convert/resample.h"
#include "convert/samples.h"
#include "encode/encoders.h"
#include "encode/output_format.h"
#include "host/opened_image.h"
#include "report/progress_bar.h"

namespace kaspot {

namespace host = kaspotrd::host;

// --window and --size: the pixels of the image written, and the output's size. A size without a height takes it
// from the window's aspect ratio.
// The most columns or rows --size gives an output.
inline constexpr std::uint32_t mostFrameSide = 0x7FFFFFFF;

struct FrameRequest {
    std::optional<PixelWindow> window;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
};

// What kaspot writes of an image, and how its samples get there.
struct Conversion {
    RasterShape shape;  // of the output: the window at the size asked
    SamplePlan samples;
    // Asked a window or a size: the rows go through the resampler. The window is the pixels of the image
    // written, all of them unless one is asked; codes, the samples the resampler takes (one band's unpacked to a
    // byte each, or two bytes big-endian); palette indices take the nearest pixel, values the mean.
    bool framed = false;
    PixelWindow window;
    SampleLayout codes;
    Resampling resampling = Resampling::average;
};

// What kaspot writes of opened in format, as stretch and frame ask: band-interleaved-by-line integer samples, one
// band of 1, 2, 4, 8 or 16 bits or three of 8 bits, every row within what the file can hold, a window within the
// image. Throws ExitError (exitOpenRefused, exitUnsupported) otherwise.
Conversion planConversion(const host::OpenedImage& opened, OutputFormat format, const StretchRequest& stretch,
                          const FrameRequest& frame);

// Every row of image, as planned, encoded in format into file, which messages call name; progress told of each.
// A stretch over the image's own range reads the rows twice, the first time for their range (the window's).
// A framed conversion reads the window's rows alone and holds only those one output row needs.
// Throws ExitError (exitRowNotDelivered, exitOutputFailed) when a row is not delivered or cannot be written.
void convert(host::OpenedImage& image, const Conversion& conversion, OutputFormat format, std::FILE* file,
             const std::string& name, const Compression& compression, RowProgress& progress);

}  // namespace kaspot

#endif  // KASPOT_CONVERT_CONVERSION_H
