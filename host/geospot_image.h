// One GeoSPOT image as kaspot drives it through the module: recognition, the reader, its attributes and rows.
#ifndef KASPOT_GEOSPOT_IMAGE_H
#define KASPOT_GEOSPOT_IMAGE_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image_stream.h"
#include "module_loader.h"

namespace kaspot {

using Palette = std::array<KaColorEntry, kaColorMapEntries>;

// The reader's answers by TIFF tag; an unanswered tag stays empty.
struct ImageTags {
    std::optional<std::uint32_t> width;            // 256
    std::optional<std::uint32_t> height;           // 257
    std::optional<std::uint32_t> bitsPerSample;    // 258
    std::optional<std::uint32_t> photometric;      // 262
    std::optional<std::uint32_t> samplesPerPixel;  // 277
    std::optional<float> xResolution;              // 282
    std::optional<float> yResolution;              // 283
    std::optional<std::uint32_t> resolutionUnit;   // 296
    std::optional<Palette> colorMap;               // 320, copied out of the reader
};

// The side file beside imagePath with extension (".hdr", ".clr", ".pal"), named as the module names it; empty
// when the module could not name one.
std::string sideFilePath(const std::string& imagePath, const std::string& extension);

class GeoSpotImage {
public:
    // Opens the image file; throws HostError(exitImageMissing) when it cannot be read.
    GeoSpotImage(const LoadedModule& module, const std::string& path);

    KaFileAnalyzer& analyzer() { return *analyzer_; }
    ImageStream& stream() { return *stream_; }
    // Asks the analyzer; answers whether the file is a GeoSPOT image.
    bool recognise();
    // A reader, opened; throws HostError(exitOpenRefused) when none is made or its open answers 0.
    void openReader();
    ImageTags tags() const;
    // Row delivery into buffer; answers the reader's verdict.
    bool readRow(std::uint32_t row, std::uint8_t* buffer);
    // Why the file was not recognised, naming the header the module looked for.
    std::string notRecognisedReason() const;

private:
    std::string path_;
    AnalyzerPointer analyzer_;
    std::unique_ptr<ImageStream> stream_;
    ReaderPointer reader_;  // declared after the stream it borrows
};

}  // namespace kaspot

#endif  // KASPOT_GEOSPOT_IMAGE_H
