// What a header says that readers could misread, and what an image file's first bytes make of it for GDAL.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

#include "host/finding_text.h"
#include "host/image_findings.h"
#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/georeferencing.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/raster_layout.h"
#include "kaspotrd_rules/reader_lines.h"
#include "kaspotrd_rules/sample_encoding.h"
#include "kaspotrd_rules/spatial_keys.h"

namespace kaspotrd::host {

namespace {

// The keys the module's own scanner reads (the layout, BAND_RGB) and those every host checks with it (LAYOUT,
// PIXELTYPE): of a key written twice, these take its first line.
constexpr std::array<std::string_view, 11> scannerKeys = {"NCOLS",        "NROWS",           "NBITS",    "NBANDS",
                                                          "SKIPBYTES",    "RECORDSKIPBYTES", "BAND_RGB", "LAYOUT",
                                                          "BANDROWBYTES", "TOTALROWBYTES",   "PIXELTYPE"};

// Every other key a reader of this header family takes: GDAL's reader (its layout, sample, georeferencing,
// statistics and projection keys) and the module (XDIM and YDIM for the resolution). MAPUNITS is written by the
// family's makers and read by no one, harmlessly.
constexpr std::array<std::string_view, 25> otherKnownKeys = {
    "BYTEORDER", "BANDGAPBYTES", "NODATA",    "NODATA_VALUE", "ULXMAP",    "ULYMAP",    "XDIM",
    "YDIM",      "CELLSIZE",     "XLLCORNER", "XLLCENTER",    "YLLCORNER", "YLLCENTER", "MINVALUE",
    "MAXVALUE",  "MIN_VALUE",    "MAX_VALUE", "PROJECTION",   "DATUM",     "SPHEROID",  "UNITS",
    "ZUNITS",    "PARAMETERS",   "ZONE",      "MAPUNITS"};

// Keys written for others, as seen in headers made by hand or by other programs, and the key meant.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> knownMisspellings = {{
    {"DATATYPE", "PIXELTYPE"},
    {"DATA_TYPE", "PIXELTYPE"},
    {"PIXEL_TYPE", "PIXELTYPE"},
    {"NODATAVALUE", "NODATA_VALUE"},
    {"NODATA_VAL", "NODATA_VALUE"},
    {"NODATAVAL", "NODATA_VALUE"},
    {"NO_DATA", "NODATA"},
    {"BYTE_ORDER", "BYTEORDER"},
    {"ENDIAN", "BYTEORDER"},
    {"NCOL", "NCOLS"},
    {"NROW", "NROWS"},
    {"NBIT", "NBITS"},
    {"NBAND", "NBANDS"},
    {"NUMBANDS", "NBANDS"},
    {"COLUMNS", "NCOLS"},
    {"ROWS", "NROWS"},
    {"BITS", "NBITS"},
    {"CELL_SIZE", "CELLSIZE"},
    {"SKIP_BYTES", "SKIPBYTES"},
    {"BANDROWBYTE", "BANDROWBYTES"},
}};

bool isScannerKey(std::string_view key) {
    return std::find(scannerKeys.begin(), scannerKeys.end(), key) != scannerKeys.end();
}

// The scanner key that key begins with, which the module reads it as (it compares a line's first letters); empty
// for none.
std::string_view scannerKeyBegun(std::string_view key) {
    for (std::string_view known : scannerKeys) {
        if (key.substr(0, known.size()) == known) {
            return known;
        }
    }
    return {};
}

bool isKnownKey(std::string_view key) {
    return isScannerKey(key) || std::find(otherKnownKeys.begin(), otherKnownKeys.end(), key) != otherKnownKeys.end();
}

// Whether a becomes b by one letter added, dropped, changed, or two neighbours swapped.
bool oneEditApart(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) {
        std::swap(a, b);
    }
    if (b.size() - a.size() > 1) {
        return false;
    }
    std::size_t first = 0;
    while (first < a.size() && a[first] == b[first]) {
        ++first;
    }
    if (a.size() != b.size()) {
        return a.substr(first) == b.substr(first + 1);
    }
    if (first == a.size()) {
        return false;
    }
    if (a.substr(first + 1) == b.substr(first + 1)) {
        return true;
    }
    return first + 1 < a.size() && a[first] == b[first + 1] && a[first + 1] == b[first] &&
           a.substr(first + 2) == b.substr(first + 2);
}

// The key a misspelled key was meant to be: from the table, else a known key one edit away; empty when none.
std::string meantKey(std::string_view key) {
    for (const auto& [wrong, meant] : knownMisspellings) {
        if (key == wrong) {
            return std::string(meant);
        }
    }
    // Short words are one edit away from too much to tell.
    if (key.size() < 4) {
        return {};
    }
    for (std::string_view known : scannerKeys) {
        if (oneEditApart(key, known)) {
            return std::string(known);
        }
    }
    for (std::string_view known : otherKnownKeys) {
        if (oneEditApart(key, known)) {
            return std::string(known);
        }
    }
    return {};
}

// Lines that carry no key: comments, and the numbers under a projection's Parameters line.
bool carriesNoKey(const std::string& word) {
    return word[0] == '#' || word[0] == '!' || word[0] == '/' || rules::plainDecimal(word).has_value();
}

struct KeyLine {
    std::size_t line;  // counted from 1
    std::string value;
};

// Each key of the lines GDAL's reader takes with the lines naming it, in order; misspelled and unknown keys are
// reported as they are met.
std::map<std::string, std::vector<KeyLine>> keyLines(const std::vector<rules::ReaderLine>& lines,
                                                     std::vector<Finding>& findings) {
    std::map<std::string, std::vector<KeyLine>> keys;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::vector<std::string>& words = lines[index].words;
        if (words.empty() || carriesNoKey(words[0])) {
            continue;
        }
        const std::string key = rules::asciiUpperText(words[0]);
        const std::string where = "line " + std::to_string(index + 1) + ": ";
        if (isKnownKey(key)) {
            keys[key].push_back(KeyLine{index + 1, words.size() > 1 ? words[1] : std::string()});
        } else if (std::string_view begun = scannerKeyBegun(key); !begun.empty()) {
            addFinding(findings, Severity::warning, "misspelled-key",
                       where + words[0] + " is read by the module as " + std::string(begun) +
                           " and by GDAL's reader as no key; " + std::string(begun) + " is the key meant");
        } else if (std::string meant = meantKey(key); !meant.empty()) {
            addFinding(findings, Severity::warning, "misspelled-key",
                       where + words[0] + " is read by no reader; " + meant + " is the key meant");
        } else {
            addFinding(findings, Severity::note, "unknown-key",
                       where + words[0] + " is no key the module or GDAL's reader reads");
        }
    }
    return keys;
}

std::string lineList(const std::vector<KeyLine>& lines) {
    std::string list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i].line);
    }
    return list;
}

std::string shownValue(const std::string& value) { return value.empty() ? "no value" : value; }

// Whether the lines naming a key give it one value.
bool giveOneValue(const std::vector<KeyLine>& lines) {
    return std::all_of(lines.begin(), lines.end(), [&lines](const KeyLine& line) {
        return line.value == lines.front().value;
    });
}

// A key given on several lines with different values: which value each reader takes.
void reportRepeatedKeys(const std::map<std::string, std::vector<KeyLine>>& keys, const char* text,
                        std::int32_t textLength, std::vector<Finding>& findings) {
    for (const auto& [key, lines] : keys) {
        if (lines.size() < 2 || giveOneValue(lines)) {
            continue;
        }
        std::string message = key + " is given on lines " + lineList(lines) + ": GDAL's reader takes the last (" +
                              shownValue(lines.back().value) + ")";
        if (isScannerKey(key)) {
            std::string first;
            rules::findWord(key.c_str(), text, textLength, first);
            message += ", the module the first (" + shownValue(first) + ")";
        } else {
            message += ", as kaspot does";
        }
        addFinding(findings, Severity::warning, "repeated-key", message);
    }
}

// A zero byte, where the module's scanner stops, and lines GDAL's reader does not take.
void reportReaderStops(const char* text, std::int32_t textLength, std::size_t linesTaken,
                       std::vector<Finding>& findings) {
    const auto length = static_cast<std::size_t>(textLength);
    if (const void* zero = std::memchr(text, '\0', length)) {
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(zero) - text);
        const std::size_t line = rules::textFileLines(text, offset + 1).size();
        addFinding(findings, Severity::warning, "zero-byte",
                   "line " + std::to_string(line) +
                       " holds a zero byte: the module reads no key after it, GDAL's "
                       "reader goes on with the next line, so the two may read the header otherwise");
    }
    const std::vector<std::string> all = rules::textFileLines(text, length);
    const bool keysAfter = std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(linesTaken, all.size())),
                                       all.end(), [](const std::string& line) {
                                           return !rules::quotedWords(line, " \t").empty();
                                       });
    if (!keysAfter) {
        return;
    }
    const std::string next = std::to_string(linesTaken + 1);
    if (linesTaken < rules::readerLineCount && all[linesTaken].size() > rules::readerLineBytes) {
        addFinding(findings, Severity::warning, "reader-stops",
                   "line " + next + " is longer than " + std::to_string(rules::readerLineBytes) +
                       " bytes: GDAL's reader stops there and takes no key of it or after it");
    } else {
        addFinding(findings, Severity::warning, "reader-stops",
                   "GDAL's reader takes the first " + std::to_string(rules::readerLineCount) +
                       " lines; the keys from line " + next + " on are not seen by it");
    }
}

// The key whose change alone would make the header describe fileSize bytes, as "NROWS 250"; empty when none.
std::vector<std::string> fittingChanges(const char* text, std::int32_t textLength, const rules::RasterLayout& layout,
                                        std::uint64_t fileSize) {
    std::vector<std::string> changes;
    const auto skip = static_cast<std::uint64_t>(layout.skipBytes);
    if (fileSize < skip) {
        return changes;
    }
    const std::uint64_t rowsBytes = fileSize - skip;
    const auto rowBytes = static_cast<std::uint64_t>(layout.totalRowBytes);
    if (rowBytes > 0 && rowsBytes % rowBytes == 0 && rowsBytes / rowBytes <= INT32_MAX) {
        changes.push_back("NROWS " + std::to_string(rowsBytes / rowBytes));
    }
    // NCOLS and NBITS size the rows only where the header gives no row sizes of its own.
    if (rules::locateKeyword("BANDROWBYTES", text, textLength) != nullptr ||
        rules::locateKeyword("TOTALROWBYTES", text, textLength) != nullptr || layout.height <= 0 ||
        layout.bandCount <= 0 || layout.bitsPerSample <= 0) {
        return changes;
    }
    // Each band record of every row takes the same bytes: NCOLS x NBITS / 8 and the record skip.
    const std::uint64_t records =
        static_cast<std::uint64_t>(layout.height) * static_cast<std::uint64_t>(layout.bandCount);
    const auto recordSkip = static_cast<std::uint64_t>(layout.recordSkipBytes);
    if (rowsBytes % records != 0 || rowsBytes / records <= recordSkip) {
        return changes;
    }
    const std::uint64_t sampleBytes = rowsBytes / records - recordSkip;
    const auto width = static_cast<std::uint64_t>(layout.width);
    const auto bits = static_cast<std::uint64_t>(layout.bitsPerSample);
    if (sampleBytes * 8 % bits == 0 && sampleBytes * 8 / bits <= INT32_MAX && sampleBytes * 8 / bits != width) {
        changes.push_back("NCOLS " + std::to_string(sampleBytes * 8 / bits));
    }
    for (std::uint64_t otherBits : {1, 2, 4, 8, 16}) {
        if (otherBits != bits && width * otherBits / 8 == sampleBytes) {
            changes.push_back("NBITS " + std::to_string(otherBits));
        }
    }
    return changes;
}

void reportSize(const char* text, std::int32_t textLength, std::uint64_t fileSize, std::vector<Finding>& findings) {
    rules::RasterLayout layout;
    if (!rules::readLayout(text, textLength, layout)) {
        addFinding(findings, Severity::error, "no-size",
                   "the header gives no NCOLS or NROWS: the module does not "
                   "recognise the image");
        return;
    }
    if (layout.height < 0 || layout.totalRowBytes < 0 || layout.skipBytes < 0) {
        return;  // the row plan's own refusal, which kaspot info names
    }
    const std::uint64_t described =
        static_cast<std::uint64_t>(layout.height) * static_cast<std::uint64_t>(layout.totalRowBytes) +
        static_cast<std::uint64_t>(layout.skipBytes);
    if (described == fileSize) {
        return;
    }
    // The module compares the file's length with the description counted modulo 2^32.
    const bool recognised = fileSize == rules::expectedImageLength(layout);
    std::string message = "the image file holds " + std::to_string(fileSize) + " bytes, the header describes " +
                          std::to_string(described) + " (NROWS " + std::to_string(layout.height) + " x TOTALROWBYTES " +
                          std::to_string(layout.totalRowBytes) + " + SKIPBYTES " + std::to_string(layout.skipBytes) +
                          (recognised ? "): the module, which counts it modulo 2^32, recognises the image but cannot "
                                        "read the rows past the file's end"
                                      : "): the module does not recognise it");
    const std::vector<std::string> changes = fittingChanges(text, textLength, layout, fileSize);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        message += (i == 0 ? "; the size fits " : " or ") + changes[i];
    }
    addFinding(findings, Severity::error, "size-mismatch", message);
}

void reportSignedSamples(const char* text, std::int32_t textLength, const rules::SampleEncoding& encoding,
                         std::vector<Finding>& findings) {
    std::int32_t bits = 8;
    rules::findLong("NBITS", text, textLength, bits);
    if (bits != 16 || !encoding.signedSamples || encoding.pixelTypeSigned || !encoding.noData) {
        return;
    }
    const double noData = *encoding.noData;
    std::string unsignedReading;
    if (noData >= -32768) {
        unsignedReading = " (" + numberText(noData + 65536) + " for the no-data value)";
    }
    addFinding(findings, Severity::warning, "signed-without-pixeltype",
               "the no-data value " + numberText(noData) +
                   " is negative and no PIXELTYPE is given: GDAL's reader "
                   "and kaspot take the 16-bit samples as signed, a reader that goes by PIXELTYPE alone as unsigned" +
                   unsignedReading + "; write PIXELTYPE SIGNEDINT");
}

// The lines' texts, as the spatial keys take them.
std::vector<std::string> lineTexts(const std::vector<rules::ReaderLine>& lines) {
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const rules::ReaderLine& line : lines) {
        texts.push_back(line.text);
    }
    return texts;
}

// Whether the header's origin is a pixel's centre or the image's corner, and where GDAL puts the corner.
void reportOrigin(const std::vector<rules::ReaderLine>& lines, std::int32_t rows, std::vector<Finding>& findings) {
    std::string what;
    if (rules::readerValue(lines, {"XLLCORNER", "YLLCORNER"}) != nullptr) {
        what =
            "the origin is given as the lower left corner of the image (XLLCORNER, YLLCORNER), not a pixel's "
            "centre";
    } else if (rules::readerValue(lines, {"XLLCENTER", "YLLCENTER"}) != nullptr) {
        what =
            "the origin is given as the centre of the lower left pixel (XLLCENTER, YLLCENTER), half a pixel "
            "inside the image's corner";
    } else if (rules::readerValue(lines, {"ULXMAP", "ULYMAP"}) != nullptr) {
        what =
            "the origin is given as the centre of the upper left pixel (ULXMAP, ULYMAP), half a pixel inside "
            "the image's corner";
    } else {
        return;
    }
    const rules::HeaderGeoreferencing georeferencing = rules::readGeoreferencing(lines, rows);
    if (georeferencing.certain && georeferencing.geoTransform) {
        const rules::GeoTransform& transform = *georeferencing.geoTransform;
        what += "; GDAL's reader puts the upper left corner at " + numberText(transform[0]) + ", " +
                numberText(transform[3]);
        if (rules::unitsInSecondsOfArc(lineTexts(lines))) {
            what += " seconds of arc (Units DS), which it shows in degrees where the reference is geographic";
        }
    }
    addFinding(findings, Severity::note, "origin", what);
}

}  // namespace

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::note:
            return "note";
        case Severity::warning:
            return "warning";
        case Severity::error:
            return "error";
    }
    return "note";
}

std::vector<Finding> headerFindings(const char* text, std::int32_t textLength, std::uint64_t fileSize) {
    std::vector<Finding> findings;
    reportSize(text, textLength, fileSize, findings);
    const std::vector<rules::ReaderLine> lines = rules::readerLines(text, static_cast<std::size_t>(textLength));
    reportRepeatedKeys(keyLines(lines, findings), text, textLength, findings);
    reportReaderStops(text, textLength, lines.size(), findings);
    reportSignedSamples(text, textLength, rules::readSampleEncoding(lines), findings);
    std::int32_t rows = 0;
    rules::findLong("NROWS", text, textLength, rows);
    reportOrigin(lines, rows, findings);
    return findings;
}

std::string foreignSignature(const std::uint8_t* bytes, std::size_t count) {
    auto startsWith = [&](std::string_view signature) {
        return count >= signature.size() && std::memcmp(bytes, signature.data(), signature.size()) == 0;
    };
    using namespace std::string_view_literals;
    if (startsWith("\xFF\xD8\xFF"sv)) {
        return "JPEG";
    }
    if (startsWith("II*\0"sv) || startsWith("MM\0*"sv)) {
        return "TIFF";
    }
    if (startsWith("\x89PNG\r\n\x1A\n"sv)) {
        return "PNG";
    }
    if (startsWith("GIF87a"sv) || startsWith("GIF89a"sv)) {
        return "GIF";
    }
    const bool whiteAfter = count >= 3 && (bytes[2] == ' ' || bytes[2] == '\t' || bytes[2] == '\n' || bytes[2] == '\r');
    if (count >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' && whiteAfter) {
        return "PNM";
    }
    return {};
}

}  // namespace kaspotrd::host
