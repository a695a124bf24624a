// The output formats kaspot writes, told by the output's extension.
#ifndef KASPOT_ENCODE_OUTPUT_FORMAT_H
#define KASPOT_ENCODE_OUTPUT_FORMAT_H

#include <optional>
#include <string>

namespace kaspot {

enum class OutputFormat { png, tiff, ppm, pgm };

struct FormatExtension {
    const char* extension;  // without its dot, in small letters
    OutputFormat format;
};

// Every extension kaspot writes, with the format it names: for the output's path, --to and their help.
inline constexpr FormatExtension formatExtensions[] = {
    {"png", OutputFormat::png}, {"tif", OutputFormat::tiff}, {"tiff", OutputFormat::tiff},
    {"ppm", OutputFormat::ppm}, {"pgm", OutputFormat::pgm},
};

// "png, tif, tiff, ppm or pgm": every extension kaspot writes, each after prefix ("." for their file names').
std::string formatList(const std::string& prefix = {});

// The output format named by path's extension (letter case ignored), or nothing for another extension.
std::optional<OutputFormat> formatForPath(const std::string& path);

}  // namespace kaspot

#endif  // KASPOT_ENCODE_OUTPUT_FORMAT_H
