// The command-line options that set how PNG and Deflate TIFF are compressed.
#ifndef KASPOT_COMPRESSION_OPTIONS_H
#define KASPOT_COMPRESSION_OPTIONS_H

#include <string>

#include "cli/commands.h"
#include "encode/encoders.h"

namespace kaspot {

// Compression as asked for before any option: level 6, Deflate TIFF, the threads not chosen (0).
Compression askedCompression();

// The compression of one of imagesAtOnce images converted side by side: threads not chosen become a share of
// the processors kaspot may use, at least one.
Compression compressionFor(Compression asked, unsigned imagesAtOnce);

// Whether arguments[at] is --threads N, --level N (1 to 9), --fast (level 1), --best (level 9) or --uncompressed;
// stores it in compression, consuming a separate value. A bad value is a usage error of command.
bool takeCompressionOption(const Arguments& arguments, std::size_t& at, Compression& compression,
                           const std::string& command);

}  // namespace kaspot

#endif  // KASPOT_COMPRESSION_OPTIONS_H
