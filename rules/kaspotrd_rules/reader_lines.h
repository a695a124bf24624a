// The header as GDAL's own reader of this header family (EHdr) reads it, where that differs from the keyword
// scanner (keyword_scan.h): line by line, each line split in words, the last line naming a key giving its value.
//
// Lines end at a line feed, a carriage return, or a pair of the two in either order. A zero byte ends its line's
// text, and the next line starts after the line's end as usual. The reader takes the first 50 lines and stops at
// the first line longer than 1000 bytes (that line not taken). Words are separated by blanks and tabs; a double
// quote starts or ends a quoted span, which holds blanks and loses its quotes, and within it a backslash before a
// quote or a backslash stands for that character alone.
#ifndef KASPOTRD_RULES_READER_LINES_H
#define KASPOTRD_RULES_READER_LINES_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaspotrd::rules {

struct ReaderLine {
    std::string text;  // up to a zero byte
    std::vector<std::string> words;
};

// The words of line split at any of separators outside double quotes, empty words dropped; quotes are lost, and
// within them a backslash before a quote or a backslash stands for that character alone.
std::vector<std::string> quotedWords(const std::string& line, std::string_view separators);

// The first mostLines lines of text of length bytes as GDAL loads a text file: each ends at a line feed, a
// carriage return or a pair of the two in either order, a zero byte ends its line's text, and no empty line
// follows the last line break. The lines end before the first of more than longestLine bytes up to its break,
// zero bytes and what follows them counted (longestLine + 1 for a last line without a break).
std::vector<std::string> textFileLines(const char* text, std::size_t length,
                                       std::size_t mostLines = std::numeric_limits<std::size_t>::max(),
                                       std::size_t longestLine = std::numeric_limits<std::size_t>::max());

// GDAL's reader of the header takes its first 50 lines, and stops at a line longer than 1000 bytes.
inline constexpr std::size_t readerLineCount = 50;
inline constexpr std::size_t readerLineBytes = 1000;

// The lines GDAL's reader takes from the header text of length bytes, zero bytes included.
std::vector<ReaderLine> readerLines(const char* text, std::size_t length);

// The value GDAL's reader takes for a key: the second word of the last line of two words or more whose first
// word is one of keywords, letter case aside; null when there is none.
const std::string* readerValue(const std::vector<ReaderLine>& lines, std::initializer_list<const char*> keywords);

// GDAL's reader's other look-up of a key: the text after the first line that starts with keyword (letter case
// aside) followed by white space, past that white space; empty when no line does.
std::optional<std::string> readerLineRest(const std::vector<ReaderLine>& lines, const char* keyword);

// The number a word is when it is a whole decimal number that every reader reads alike (an optional sign,
// digits with at most one point, an optional exponent), as the C library reads it in any locale; else empty.
std::optional<double> plainDecimal(const std::string& word);

// The same for a whole decimal integer within 32 bits.
std::optional<std::int32_t> plainInteger(const std::string& word);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_READER_LINES_H
