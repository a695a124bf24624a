// The conversion pipeline: what kaspot writes of an opened image, and the image's rows read through the module,
// each into a buffer guarded against the module or straight into the encoder's block, and encoded.
#ifndef KASPOT_CONVERT_CONVERSION_H
#define KASPOT_CONVERT_CONVERSION_H

#include <cstdio>
#include <string>

#include "encode/encoders.h"
#include "encode/output_format.h"
#include "host/opened_image.h"
#include "report/progress_bar.h"

namespace kaspot {

namespace host = kaspotrd::host;

// What kaspot writes of opened in format: band-interleaved-by-line 8-bit integer samples, one or three bands,
// every row within what the file can hold. Throws ExitError (exitOpenRefused, exitUnsupported) otherwise.
RasterShape shapeFor(const host::OpenedImage& opened, OutputFormat format);

// Every row of image, of shape, encoded in format into file, which messages call name; progress told of each.
// Throws ExitError (exitRowNotDelivered, exitOutputFailed) when a row is not delivered or cannot be written.
void convert(host::OpenedImage& image, const RasterShape& shape, OutputFormat format, std::FILE* file,
             const std::string& name, const Compression& compression, RowProgress& progress);

}  // namespace kaspot

#endif  // KASPOT_CONVERT_CONVERSION_H
