// The output formats kaspot writes, told by the output's extension.
#ifndef KASPOT_ENCODE_OUTPUT_FORMAT_H
#define KASPOT_ENCODE_OUTPUT_FORMAT_H

#include <optional>
#include <string>

namespace kaspot {

enum class OutputFormat { png, tiff, ppm, pgm };

// The output format named by path's extension (letter case ignored), or nothing for another extension.
std::optional<OutputFormat> formatForPath(const std::string& path);

}  // namespace kaspot

#endif  // KASPOT_ENCODE_OUTPUT_FORMAT_H
