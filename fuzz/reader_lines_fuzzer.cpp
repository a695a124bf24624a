// Fuzzes the header as GDAL's reader of this header family reads it: the text's lines under the limits the
// readers set, the words of each, the plain numbers among them, the keys looked up in the lines, and what the
// spatial, georeferencing and sample keys make of them. Whatever the text, only its bytes are read, every line
// keeps within its limits and holds no line break or zero byte, no word is empty, and a plain integer is the
// same number as a plain decimal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kaspotrd_rules/georeferencing.h"
#include "kaspotrd_rules/reader_lines.h"
#include "kaspotrd_rules/sample_encoding.h"
#include "kaspotrd_rules/spatial_keys.h"

namespace {

struct LineLimits {
    std::size_t mostLines;
    std::size_t longestLine;
};

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();
// None, the header reader's, the world file reader's, and small ones that the fuzzer meets often.
constexpr LineLimits lineLimits[] = {{unlimited, unlimited}, {50, unlimited}, {100, 99}, {3, 8}, {0, 0}};
// How the readers split lines into words: the header's and ".clr"'s, the projection lines', one without blanks.
constexpr std::string_view separatorSets[] = {" \t", " ", ","};

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "reader_lines fuzzer: %s\n", what.c_str());
    std::abort();
}

void checkLines(const std::vector<std::string>& lines, const LineLimits& limits) {
    if (lines.size() > limits.mostLines) {
        fault("more lines than asked for");
    }
    for (const std::string& line : lines) {
        // The last line, which may end without a break, may have one byte more.
        const bool last = &line == &lines.back();
        if (line.size() > limits.longestLine && !(last && line.size() - 1 == limits.longestLine)) {
            fault("a line longer than the longest asked for");
        }
        if (line.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
            fault("a line holds a line break or a zero byte");
        }
    }
}

void checkNumber(const std::string& word) {
    const std::optional<std::int32_t> integer = kaspotrd::rules::plainInteger(word);
    const std::optional<double> decimal = kaspotrd::rules::plainDecimal(word);
    if (integer && (!decimal || *decimal != static_cast<double>(*integer))) {
        fault("the plain integer " + word + " is another plain decimal");
    }
}

void checkWords(const std::string& line) {
    for (std::string_view separators : separatorSets) {
        for (const std::string& word : kaspotrd::rules::quotedWords(line, separators)) {
            if (word.empty()) {
                fault("an empty word");
            }
            checkNumber(word);
        }
    }
}

void checkReaderLines(const std::vector<kaspotrd::rules::ReaderLine>& lines) {
    if (lines.size() > 50) {
        fault("the reader takes more than 50 lines");
    }
    for (const kaspotrd::rules::ReaderLine& line : lines) {
        if (line.text.size() > 1000) {
            fault("the reader takes a line longer than 1000 bytes");
        }
        if (line.words != kaspotrd::rules::quotedWords(line.text, " \t")) {
            fault("a reader line's words are not its text's");
        }
    }
}

std::vector<std::string> textsOf(const std::vector<kaspotrd::rules::ReaderLine>& lines) {
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const kaspotrd::rules::ReaderLine& line : lines) {
        texts.push_back(line.text);
    }
    return texts;
}

// What the hosts take from the lines: the keys, the spatial reference's text, the geotransform, the encoding.
void askOfLines(const std::vector<kaspotrd::rules::ReaderLine>& lines, const std::string& text) {
    kaspotrd::rules::readerValue(lines, {"NODATA_VALUE", "NODATA"});
    kaspotrd::rules::readerLineRest(lines, "Projection");
    const std::optional<std::string> reference = kaspotrd::rules::spatialReferenceText(std::nullopt, text, lines);
    if (reference.has_value() != kaspotrd::rules::hasProjectionLine(lines)) {
        fault("a spatial reference's text without a projection line, or none with one");
    }
    const std::vector<std::string> texts = textsOf(lines);
    kaspotrd::rules::unitsInSecondsOfArc(texts);
    kaspotrd::rules::projectionLinesGeographicCode(texts);
    const std::string* rowsWord = kaspotrd::rules::readerValue(lines, {"NROWS"});
    const std::optional<std::int32_t> rows = rowsWord ? kaspotrd::rules::plainInteger(*rowsWord) : std::nullopt;
    const kaspotrd::rules::HeaderGeoreferencing georeferencing =
        kaspotrd::rules::readGeoreferencing(lines, rows.value_or(0));
    if (georeferencing.certain != georeferencing.why.empty()) {
        fault("a georeferencing says why where it is certain, or nothing where it is not");
    }
    kaspotrd::rules::readSampleEncoding(lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;  // a header is read up to 1 MiB
    }
    // The input's own bytes, without a zero after them: the readers must stop at the length.
    const auto* text = reinterpret_cast<const char*>(data);
    for (const LineLimits& limits : lineLimits) {
        checkLines(kaspotrd::rules::textFileLines(text, size, limits.mostLines, limits.longestLine), limits);
    }
    for (const std::string& line : kaspotrd::rules::textFileLines(text, size, 100)) {
        checkWords(line);
    }
    const std::vector<kaspotrd::rules::ReaderLine> lines = kaspotrd::rules::readerLines(text, size);
    checkReaderLines(lines);
    askOfLines(lines, std::string(text, size));
    return 0;
}
