// The conversion pipeline: what kaspot writes of an opened image, and the image's rows read through the module,
// each into a buffer guarded against the module or straight into the encoder's block, and encoded.
#ifndef KASPOT_CONVERT_CONVERSION_H
#define KASPOT_CONVERT_CONVERSION_H

#include <cstdio>
#include <string>

#include "convert/samples.h"
#include "encode/encoders.h"
#include "encode/output_format.h"
#include "host/opened_image.h"
#include "report/progress_bar.h"

namespace kaspot {

namespace host = kaspotrd::host;

// What kaspot writes of an image, and how its samples get there.
struct Conversion {
    RasterShape shape;
    SamplePlan samples;
};

// What kaspot writes of opened in format, as stretch asks: band-interleaved-by-line integer samples, one band of
// 1, 2, 4, 8 or 16 bits or three of 8 bits, every row within what the file can hold. Throws ExitError
// (exitOpenRefused, exitUnsupported) otherwise.
Conversion planConversion(const host::OpenedImage& opened, OutputFormat format, const StretchRequest& stretch);

// Every row of image, as planned, encoded in format into file, which messages call name; progress told of each.
// A stretch over the image's own range reads the rows twice, the first time for their range.
// Throws ExitError (exitRowNotDelivered, exitOutputFailed) when a row is not delivered or cannot be written.
void convert(host::OpenedImage& image, const Conversion& conversion, OutputFormat format, std::FILE* file,
             const std::string& name, const Compression& compression, RowProgress& progress);

}  // namespace kaspot

#endif  // KASPOT_CONVERT_CONVERSION_H
