// The command-line options that set how PNG and Deflate TIFF are compressed.
#include "cli/compression_options.h"

#include <algorithm>

#include "system/os.h"

namespace kaspot {

namespace {

// More threads than this only add memory: no machine kaspot runs on gains from them.
constexpr unsigned mostThreads = 256;

// A whole number from low to high, written in decimal digits only.
unsigned wholeNumber(const std::string& text, unsigned low, unsigned high, const std::string& option,
                     const std::string& command) {
    unsigned long value = 0;
    bool digits = !text.empty() && text.size() <= 9 &&
                  std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        value = std::stoul(text);
    }
    if (!digits || value < low || value > high) {
        usageError(command, "option " + option + " takes a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not '" + text + "'");
    }
    return static_cast<unsigned>(value);
}

}  // namespace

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

bool takeCompressionOption(const Arguments& arguments, std::size_t& at, Compression& compression,
                           const std::string& command) {
    std::string value;
    if (takeOption(arguments, at, "--threads", &value, command)) {
        compression.threads = wholeNumber(value, 1, mostThreads, "--threads", command);
    } else if (takeOption(arguments, at, "--level", &value, command)) {
        compression.level = static_cast<int>(wholeNumber(value, 1, 9, "--level", command));
    } else if (takeOption(arguments, at, "--fast", nullptr, command)) {
        compression.level = 1;
    } else if (takeOption(arguments, at, "--best", nullptr, command)) {
        compression.level = 9;
    } else if (takeOption(arguments, at, "--uncompressed", nullptr, command)) {
        compression.tiffDeflate = false;
    } else {
        return false;
    }
    return true;
}

}  // namespace kaspot
