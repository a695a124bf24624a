// Every finding of an image: its header's, its side files' and its image file's.
#include "host/image_findings.h"

#include <algorithm>
#include <array>
#include <limits>

#include "host/finding_text.h"
#include "host/header_check.h"
#include "host/host_system.h"
#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/colour_files.h"
#include "kaspotrd_rules/raster_layout.h"
#include "kaspotrd_rules/reader_lines.h"
#include "kaspotrd_rules/row_plan.h"
#include "kaspotrd_rules/sample_encoding.h"
#include "kaspotrd_rules/side_files.h"
#include "kaspotrd_rules/side_paths.h"

namespace kaspotrd::host {

namespace {

// The image file's samples are read for a ".stx" this many bytes at a time.
constexpr std::uint64_t samplePieceBytes = std::uint64_t{1} << 20;

// The image file open for reading, closed however the check ends.
class ImageFile {
public:
    ImageFile(system::NativeFile file, std::uint64_t size) : file_(file), size_(size) {}
    ~ImageFile() { system::closeFile(file_); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    std::uint64_t size() const { return size_; }
    // Whether count bytes from offset were read whole into buffer.
    bool readWhole(std::uint8_t* buffer, std::uint32_t count, std::uint64_t offset) const {
        return system::readAt(file_, buffer, count, offset) == static_cast<std::int64_t>(count);
    }

private:
    system::NativeFile file_;
    std::uint64_t size_;
};

// The names GDAL's reader tries for a side file whose joined name is joined, without listing the folder: that
// name, then its file name in capitals, then in small letters.
std::vector<std::string> readerCandidates(const std::string& joined) {
    const std::string name = system::fileNameOf(joined);
    const std::string folder = joined.substr(0, joined.size() - name.size());
    return {joined, folder + rules::asciiUpperText(name), folder + rules::asciiLowerText(name)};
}

// The side file of imagePath with extension that the module reads, when it exists.
std::optional<std::string> moduleSideFile(const std::string& imagePath, const char* extension) {
    std::optional<std::string> path = rules::existingSidePath(imagePath, extension);
    return path && system::fileExists(*path) ? path : std::nullopt;
}

bool opensAsRegularFile(const std::string& path) {
    std::string error;
    const system::NativeFile file = system::openForReading(path, error);
    if (file == system::noFile) {
        return false;
    }
    const bool regular = system::regularFileSize(file).has_value();
    system::closeFile(file);
    return regular;
}

// The colour file the module reads beside imagePath: the first of its extensions that opens as a regular file,
// as the module opens it; another kind of file there counts as absent.
std::optional<std::string> moduleColourFile(const std::string& imagePath) {
    for (const char* extension : rules::colorTableExtensions) {
        std::optional<std::string> path = moduleSideFile(imagePath, extension);
        if (path && opensAsRegularFile(*path)) {
            return path;
        }
    }
    return std::nullopt;
}

// A side file the module finds under another letter case than the image's own name with the extension.
void reportSideCase(const std::string& imagePath, const std::optional<std::string>& found,
                    std::vector<Finding>& findings) {
    if (!found) {
        return;
    }
    // The side files' extensions are in small letters: ".hdr", ".clr", ".pal".
    const std::optional<std::string> joined =
        rules::sidePath(imagePath, rules::asciiLowerText(rules::splitPath(*found).extension));
    if (!joined) {
        return;
    }
    const std::vector<std::string> candidates = readerCandidates(*joined);
    if (std::find(candidates.begin(), candidates.end(), *found) != candidates.end()) {
        return;
    }
    addFinding(findings, Severity::warning, "side-file-case",
               "the module reads " + system::fileNameOf(*found) + " for " + system::fileNameOf(imagePath) +
                   ", whose name differs in letter case from " + system::fileNameOf(*joined) +
                   ": a reader that matches letter case misses it, GDAL's own reader too where it does not list the " +
                   "folder (GDAL_DISABLE_READDIR_ON_OPEN, web servers); name it " + system::fileNameOf(*joined));
}

// The entry GDAL's reader sets from a ".clr" line; empty for a line it passes over.
std::optional<std::int32_t> clrLineEntry(const std::string& line) {
    const std::optional<rules::ClrLine> read = rules::readClrLine(line);
    return read ? std::optional<std::int32_t>(read->entry) : std::nullopt;
}

// Where GDAL's reader's table of a ".clr" differs from the module's: the module's entry i is its line i after
// the comments, GDAL's reader's the line naming value i. Empty when every line i names i and no later line names
// a value.
std::string clrOrderDifference(const std::vector<std::string>& lines, std::size_t commentLines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::int32_t> value = clrLineEntry(lines[i]);
        const std::string where = "line " + std::to_string(commentLines + i + 1);
        if (i < rules::moduleColourEntries && value != static_cast<std::int32_t>(i)) {
            return where + (value ? " names the value " + std::to_string(*value) : std::string(" names no value")) +
                   " where the module takes entry " + std::to_string(i);
        }
        if (i >= rules::moduleColourEntries && value) {
            return where + " names the value " + std::to_string(*value) + ", past the module's 256 entries";
        }
    }
    return {};
}

// A colour file the module lends the grey ramp for, or that GDAL's reader reads otherwise than the module.
void reportColourFile(const std::optional<std::string>& path, std::vector<Finding>& findings) {
    if (!path) {
        return;
    }
    const std::string name = system::fileNameOf(*path);
    std::string error;
    const std::optional<std::vector<char>> text = readSideFileText(*path, "colour file", error);
    if (!text) {
        addFinding(findings, Severity::warning, "colour-file-unread", error + ": the module shows the grey ramp");
        return;
    }
    const bool clr = rules::equalsIgnoringAsciiCase(rules::splitPath(*path).extension, ".clr");
    const std::size_t length = text->size() - 1;
    rules::ModuleColours colours;
    const std::size_t entryLines = rules::readModuleColours(text->data(), colours);
    if (entryLines < rules::moduleColourEntries) {
        std::string message = name + " holds " + std::to_string(entryLines) +
                              " colour lines: the module reads 256 in their order and shows the grey ramp for fewer";
        message += clr ? "; GDAL's reader makes a table of " +
                             std::to_string(rules::clrEntries(text->data(), length).size()) +
                             " entries of the values its lines name"
                       : "; GDAL's reader reads no .pal";
        addFinding(findings, Severity::warning, "colour-file-short", message);
        return;
    }
    if (!clr) {
        return;
    }
    // 256 entry lines counted: the comment lines before them each end in a line feed.
    const rules::ModuleEntryLines entries = rules::moduleEntryLines(text->data());
    const auto entriesLength = length - static_cast<std::size_t>(entries.first - text->data());
    const std::vector<std::string> lines = rules::textFileLines(entries.first, entriesLength);
    if (std::string difference = clrOrderDifference(lines, entries.commentLines); !difference.empty()) {
        addFinding(findings, Severity::warning, "colour-file-order",
                   name + ": " + difference + ": GDAL's reader sets each value its lines name, the module takes " +
                       "256 lines in their order, so the two show other colours; write the values 0 to 255, one a " +
                       "line in order");
    }
}

// The ".stx" beside imagePath where GDAL's reader looks for it.
std::optional<std::string> statisticsFile(const std::string& imagePath) {
    const std::optional<std::string> joined = rules::sidePath(imagePath, rules::statisticsExtension);
    if (!joined) {
        return std::nullopt;
    }
    for (const std::string& candidate : readerCandidates(*joined)) {
        if (system::fileExists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

struct SampleRange {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

struct StatedRange {
    std::int32_t band = 0;  // as stored, from 1
    double minimum = 0;
    double maximum = 0;
};

// The ranges of a ".stx" as GDAL's reader takes them: lines of at least five words, a band as stored, its
// minimum and maximum; a minimum equal to the no-data value ends the file's reading.
std::vector<StatedRange> statedRanges(const std::vector<char>& text, std::int32_t bandCount,
                                      std::optional<double> noData) {
    std::vector<StatedRange> ranges;
    for (const std::string& line : rules::textFileLines(text.data(), text.size() - 1)) {
        const std::vector<std::string> words = rules::quotedWords(line, " \t");
        if (words.size() < 5) {
            continue;
        }
        const std::optional<std::int32_t> band = rules::plainInteger(words[0]);
        const std::optional<double> minimum = rules::plainDecimal(words[1]);
        const std::optional<double> maximum = rules::plainDecimal(words[2]);
        if (minimum && noData && *minimum == *noData) {
            break;
        }
        if (band && *band >= 1 && *band <= bandCount && minimum && maximum) {
            ranges.push_back(StatedRange{*band, *minimum, *maximum});
        }
    }
    return ranges;
}

// How a piece of a band record's bytes becomes sample values.
struct SampleDecoding {
    std::uint32_t bytesPerSample = 1;
    bool bigEndian = true;
    bool isSigned = false;
    std::optional<double> noData;

    double value(const std::uint8_t* sample) const {
        if (bytesPerSample == 1) {
            return isSigned ? static_cast<std::int8_t>(sample[0]) : sample[0];
        }
        const auto bits =
            static_cast<std::uint16_t>(bigEndian ? sample[0] << 8 | sample[1] : sample[1] << 8 | sample[0]);
        return isSigned ? static_cast<std::int16_t>(bits) : bits;
    }
};

// Widens range by the samples of length bytes at samples.
void widenBySamples(const std::uint8_t* samples, std::uint64_t length, const SampleDecoding& decoding,
                    SampleRange& range) {
    for (std::uint64_t at = 0; at + decoding.bytesPerSample <= length; at += decoding.bytesPerSample) {
        const double value = decoding.value(samples + at);
        if (!decoding.noData || value != *decoding.noData) {
            range.low = std::min(range.low, value);
            range.high = std::max(range.high, value);
        }
    }
}

// Widens range by the samples of count bytes at offset, read a piece at a time; false when the file does not
// give them whole.
bool widenByRecord(const ImageFile& file, std::uint64_t offset, std::uint64_t count, const SampleDecoding& decoding,
                   std::vector<std::uint8_t>& piece, SampleRange& range) {
    for (std::uint64_t done = 0; done < count;) {
        const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(piece.size(), count - done));
        if (!file.readWhole(piece.data(), length, offset + done)) {
            return false;
        }
        widenBySamples(piece.data(), length, decoding, range);
        done += length;
    }
    return true;
}

// The range of each stored band's samples, the no-data value left out; empty when they cannot all be read.
std::optional<std::vector<SampleRange>> sampleRanges(const ImageFile& file, const rules::RasterLayout& layout,
                                                     const rules::RowLayout& rows, const SampleDecoding& decoding) {
    std::vector<SampleRange> ranges(static_cast<std::size_t>(rows.bandCount));
    const std::uint64_t sampleBytes =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(layout.width) * decoding.bytesPerSample, rows.recordBytes);
    // Records without samples give no range, however many rows the header names: the file bounds the loop below
    // only where each record holds some of its bytes.
    if (sampleBytes == 0) {
        return ranges;
    }
    const auto recordStride = static_cast<std::uint64_t>(rows.recordSkip) + rows.recordBytes;
    const auto rowBytes = static_cast<std::uint64_t>(layout.totalRowBytes);
    const std::uint64_t recordsEnd =
        static_cast<std::uint64_t>(rows.bandCount - 1) * recordStride + rows.recordSkip + sampleBytes;
    const auto height = static_cast<std::uint64_t>(std::max(layout.height, 0));
    if (recordsEnd <= rowBytes && rowBytes <= samplePieceBytes) {
        // Rows that fit in a piece are read as many at a time as it holds, each record taken from the piece.
        const std::uint64_t rowsPerPiece = samplePieceBytes / rowBytes;
        std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(rowsPerPiece, height) * rowBytes));
        for (std::uint64_t row = 0; row < height; row += rowsPerPiece) {
            const std::uint64_t count = std::min(rowsPerPiece, height - row);
            if (!file.readWhole(piece.data(), static_cast<std::uint32_t>(count * rowBytes),
                                static_cast<std::uint64_t>(layout.skipBytes) + row * rowBytes)) {
                return std::nullopt;
            }
            for (std::uint64_t at = 0; at < count; ++at) {
                for (std::int32_t band = 0; band < rows.bandCount; ++band) {
                    const std::uint8_t* record = piece.data() + at * rowBytes +
                                                 static_cast<std::uint64_t>(band) * recordStride + rows.recordSkip;
                    widenBySamples(record, sampleBytes, decoding, ranges[static_cast<std::size_t>(band)]);
                }
            }
        }
        return ranges;
    }
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::min(samplePieceBytes, std::max<std::uint64_t>(sampleBytes, 2))));
    for (std::uint64_t row = 0; row < height; ++row) {
        const std::uint64_t rowStart = static_cast<std::uint64_t>(layout.skipBytes) + row * rowBytes;
        for (std::int32_t band = 0; band < rows.bandCount; ++band) {
            const std::uint64_t start = rowStart + static_cast<std::uint64_t>(band) * recordStride +
                                        static_cast<std::uint64_t>(rows.recordSkip);
            if (!widenByRecord(file, start, sampleBytes, decoding, piece, ranges[static_cast<std::size_t>(band)])) {
                return std::nullopt;
            }
        }
    }
    return ranges;
}

// A ".stx" that gives a band a range its samples run outside of. Only an image the module reads whole, of 8-bit
// or (one band) 16-bit samples, GDAL's reader's, is read.
void reportStatistics(const std::string& imagePath, const ImageFile& file, const std::vector<char>& header,
                      std::vector<Finding>& findings) {
    const std::optional<std::string> path = statisticsFile(imagePath);
    rules::RasterLayout layout;
    const auto headerLength = static_cast<std::int32_t>(header.size() - 1);
    if (!path || !rules::readLayout(header.data(), headerLength, layout) ||
        rules::expectedImageLength(layout) != file.size()) {
        return;
    }
    const std::optional<rules::RowLayout> rows = rules::planRows(layout);
    const bool readable = layout.bitsPerSample == 8 || (layout.bitsPerSample == 16 && layout.bandCount == 1);
    if (!rows || !readable) {
        return;
    }
    const rules::SampleEncoding encoding = rules::readSampleEncodingKeys(header.data(), headerLength);
    std::string error;
    const std::optional<std::vector<char>> text = readSideFileText(*path, "statistics file", error);
    if (!text) {
        addFinding(findings, Severity::warning, "stx-unread", error);
        return;
    }
    const std::vector<StatedRange> stated = statedRanges(*text, rows->bandCount, encoding.noData);
    if (stated.empty()) {
        return;
    }
    const SampleDecoding decoding{layout.bitsPerSample == 16 ? 2u : 1u, encoding.bigEndian,
                                  rules::samplesSigned(static_cast<std::uint32_t>(layout.bitsPerSample), encoding),
                                  encoding.noData};
    const std::optional<std::vector<SampleRange>> actual = sampleRanges(file, layout, *rows, decoding);
    if (!actual) {
        return;
    }
    for (const StatedRange& range : stated) {
        const SampleRange& samples = (*actual)[static_cast<std::size_t>(range.band - 1)];
        if (samples.low > samples.high || (samples.low >= range.minimum && samples.high <= range.maximum)) {
            continue;
        }
        addFinding(findings, Severity::warning, "stx-range",
                   system::fileNameOf(*path) + " gives band " + std::to_string(range.band) + " the range " +
                       numberText(range.minimum) + " to " + numberText(range.maximum) + ", but its samples run from " +
                       numberText(samples.low) + " to " + numberText(samples.high) +
                       ": GDAL's reader shows the range it is given, and a stretch over it clips the samples outside; "
                       "remove the file or write it again");
    }
}

void reportSignature(const std::string& imagePath, const ImageFile& file, std::vector<Finding>& findings) {
    std::array<std::uint8_t, 8> bytes{};
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes.size(), file.size()));
    if (!file.readWhole(bytes.data(), count, 0)) {
        return;
    }
    const std::string format = foreignSignature(bytes.data(), count);
    if (!format.empty()) {
        addFinding(findings, Severity::warning, "foreign-signature",
                   system::fileNameOf(imagePath) + " begins as a " + format + " file does: GDAL may open it with its " +
                       format + " driver instead, and fail or show something else");
    }
}

}  // namespace

bool checkImage(const std::string& imagePath, std::vector<Finding>& findings, Failure& failure) {
    std::string error;
    const system::NativeFile opened = system::openForReading(imagePath, error);
    if (opened == system::noFile) {
        failure = {Status::imageUnreadable, "cannot open image " + imagePath + ": " + error};
        return false;
    }
    const std::optional<std::uint64_t> size = system::regularFileSize(opened);
    const ImageFile file(opened, size.value_or(0));
    if (!size) {
        failure = {Status::imageUnreadable, "image " + imagePath + " is not a regular file"};
        return false;
    }
    const std::optional<std::string> headerPath = moduleSideFile(imagePath, rules::headerExtension);
    if (!headerPath) {
        const std::string shown = rules::sidePath(imagePath, rules::headerExtension).value_or(".hdr");
        failure = {Status::notRecognised,
                   imagePath + " is not recognised as a GeoSPOT image: its header " + shown + " does not exist"};
        return false;
    }
    const std::optional<std::vector<char>> header = readHeaderText(*headerPath, error);
    if (!header) {
        failure = {Status::notRecognised, imagePath + " is not recognised as a GeoSPOT image: " + error};
        return false;
    }
    findings = headerFindings(header->data(), static_cast<std::int32_t>(header->size() - 1), file.size());
    const std::optional<std::string> colourFile = moduleColourFile(imagePath);
    reportSideCase(imagePath, headerPath, findings);
    reportSideCase(imagePath, colourFile, findings);
    // Three bands show red, green and blue whatever colour file lies beside them.
    rules::RasterLayout layout;
    if (rules::readLayout(header->data(), static_cast<std::int32_t>(header->size() - 1), layout) &&
        layout.bandCount == 1) {
        reportColourFile(colourFile, findings);
    }
    reportStatistics(imagePath, file, *header, findings);
    reportSignature(imagePath, file, findings);
    return true;
}

}  // namespace kaspotrd::host
