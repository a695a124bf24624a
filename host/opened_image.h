// One image as a host drives it through the module: its stream, the analyzer that recognised it, the opened
// reader, the reader's answers in one record, the colour table and the rows.
#ifndef KASPOTRD_HOST_OPENED_IMAGE_H
#define KASPOTRD_HOST_OPENED_IMAGE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host_status.h"
#include "host/host_stream.h"
#include "host/module_loader.h"
#include "host/palette.h"
#include "kaspotrd_rules/raster_layout.h"
#include "kaspotrd_rules/sample_encoding.h"

namespace kaspotrd::host {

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

class OpenedImage {
public:
    // The image file at path, recognised by a new analyzer of module; null with the failure
    // (Status::imageUnreadable, moduleUnusable or notRecognised, saying why) otherwise.
    static std::unique_ptr<OpenedImage> recognise(const LoadedModule& module, const std::string& path,
                                                  Failure& failure);
    // The same over a stream the host made: the module sees the path the stream names, and messages name
    // shownPath, the image as the host's user knows it (for a stream over a file the module cannot open by path,
    // whose side files the host put where the stream's path points).
    static std::unique_ptr<OpenedImage> recognise(const LoadedModule& module, std::unique_ptr<HostStream> hostStream,
                                                  std::string shownPath, Failure& failure);

    // Makes and opens the reader and reads its tags; false with Status::openRefused when the module makes no
    // reader or the reader's open refuses the image, saying what in the header it refuses where the header
    // tells.
    bool openReader(Failure& failure);

    // The image's path as messages name it.
    const std::string& path() const { return path_; }
    KaFileAnalyzer& analyzer() { return *analyzer_; }
    HostStream& stream() { return *stream_; }
    const HostStream& stream() const { return *stream_; }
    // The opened reader's answers; a host checks that those it needs are there.
    const ImageTags& tags() const { return tags_; }
    // The reader's colour map, or the grey ramp when it lends none.
    const Palette& palette() const { return tags_.colorMap ? *tags_.colorMap : greyRampPalette_; }
    // Why the header, as openReader read it, describes samples the module does not deliver as they are
    // (LAYOUT, PIXELTYPE), or why it could not be read; empty when neither.
    const std::string& headerEncodingRefusal() const { return headerEncodingRefusal_; }
    // The bytes the module writes for each row, by the row plan of the header openReader read: a one-band row
    // less its record skip (TOTALROWBYTES - RECORDSKIPBYTES), or three bytes a column; empty when that header
    // could not be read or its rows cannot be delivered.
    std::optional<std::uint32_t> deliveredRowBytes() const { return deliveredRowBytes_; }
    // How the header openReader read encodes 16-bit samples (byte order, sign) and its no-data value; the
    // defaults (big-endian, unsigned, none) when it could not be read.
    const rules::SampleEncoding& sampleEncoding() const { return sampleEncoding_; }
    // The text of the header openReader read (without the zero after it), for a host's keys beyond these;
    // empty when it could not be read.
    const std::string& headerText() const { return headerText_; }
    // Where row begins in the image file by the header openReader read (kaspotrd_rules/row_plan.h), for a host
    // that starts reading at a row other than 0 (HostStream::placeAt); empty when that header could not be read or
    // gives a negative SKIPBYTES or TOTALROWBYTES.
    std::optional<std::uint64_t> rowOffset(std::uint32_t row) const;
    // Row delivery into buffer; answers the reader's verdict.
    bool readRow(std::uint32_t row, std::uint8_t* buffer);

private:
    OpenedImage(std::string path, AnalyzerPointer analyzer, std::unique_ptr<HostStream> stream);
    // The side file with extension that the module opens (beside the stream's path, found by one lookup), and
    // the one messages name for it (beside path_; moduleSide itself when the stream's path is path_).
    std::string moduleSidePath(const std::string& extension) const;
    std::string shownSidePath(const std::string& extension, const std::string& moduleSide) const;
    std::string shownHeaderPath() const;
    std::string notRecognisedReason() const;
    // Reads the header the module reads once, for what a host checks beyond the module, the rows the module
    // delivers and why its open would refuse: false when its three bands' rows are longer than the whole file.
    bool checkHeader();
    std::string openRefusedMessage() const;

    std::string path_;
    AnalyzerPointer analyzer_;
    std::unique_ptr<HostStream> stream_;
    ReaderPointer reader_;  // declared after the stream it borrows
    ImageTags tags_;
    std::string headerEncodingRefusal_;
    bool headerRead_ = false;
    std::optional<std::uint32_t> deliveredRowBytes_;
    std::optional<rules::RasterLayout> layout_;  // of the header read, when it gives NCOLS and NROWS
    rules::SampleEncoding sampleEncoding_;
    std::string headerText_;
    std::string openRefusal_;  // what in the header the reader's open refuses, empty when nothing
    Palette greyRampPalette_ = greyRamp();
};

// headerEncodingRefusal of image after the image's path, or empty when there is none.
std::string headerRefusal(const OpenedImage& image);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_OPENED_IMAGE_H
