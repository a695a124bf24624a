// The command-line options that set how PNG and Deflate TIFF are compressed.
#ifndef KASPOT_COMPRESSION_OPTIONS_H
#define KASPOT_COMPRESSION_OPTIONS_H

#include <string>

#include "commands.h"
#include "encoders.h"

namespace kaspot {

// Compression as kaspot makes it when no option is given: level 6, on every processor kaspot may run on.
Compression defaultCompression();

// Whether arguments[at] is --threads N, --level N (1 to 9), --fast (level 1), --best (level 9) or --uncompressed;
// stores it in compression, consuming a separate value. A bad value is a usage error of command.
bool takeCompressionOption(const Arguments& arguments, std::size_t& at, Compression& compression,
                           const std::string& command);

}  // namespace kaspot

#endif  // KASPOT_COMPRESSION_OPTIONS_H
