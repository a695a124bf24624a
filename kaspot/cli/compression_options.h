// How PNG and Deflate TIFF are compressed, as the command line asks it and as each image gets it.
#ifndef KASPOT_COMPRESSION_OPTIONS_H
#define KASPOT_COMPRESSION_OPTIONS_H

#include "encode/encoders.h"

namespace kaspot {

// More threads than this only add memory: no machine kaspot runs on gains from them.
inline constexpr unsigned mostThreads = 256;

// Compression as asked for before any option: the default level, Deflate TIFF, the threads not chosen (0).
Compression askedCompression();

// The compression of one of imagesAtOnce images converted side by side: threads not chosen become a share of
// the processors kaspot may use, at least one.
Compression compressionFor(Compression asked, unsigned imagesAtOnce);

}  // namespace kaspot

#endif  // KASPOT_COMPRESSION_OPTIONS_H
