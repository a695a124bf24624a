// How PNG and Deflate TIFF are compressed, as the command line asks it and as each image gets it.
#include "cli/compression_options.h"

#include <algorithm>

#include "system/os.h"

namespace kaspot {

Compression askedCompression() {
    Compression compression;
    compression.threads = 0;
    return compression;
}

Compression compressionFor(Compression asked, unsigned imagesAtOnce) {
    if (asked.threads == 0) {
        asked.threads = std::clamp(os::availableProcessors() / std::max(1u, imagesAtOnce), 1u, mostThreads);
    }
    return asked;
}

}  // namespace kaspot
