// The header as GDAL's own reader of this header family reads it.
#include "kaspotrd_rules/reader_lines.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/number_scan.h"

namespace kaspotrd::rules {

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// The range from tab to carriage return also takes in newline, vertical tab and form feed. No
// locale has a say.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether the digits from p on are at least one, advancing p past them.
bool skipDigits(const char*& p) {
    // The text must end in a zero byte, which is no digit and so stops the scan.
    const char* start = p;
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    return p != start;
}

}  // namespace

// Quotes group characters without becoming part of the word: a"b c"d is the one word ab cd. Empty
// words are dropped, so runs of separators count as one and "" gives nothing. An unclosed quote
// holds to the end of the line.
std::vector<std::string> quotedWords(const std::string& line, std::string_view separators) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted && separators.find(c) != std::string_view::npos) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // Only inside quotes does a backslash escape, and only a quote or another backslash.
        // Before other characters it is kept, as in "C:\dir".
        if (quoted && c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
            ++i;
        }
        word.push_back(line[i]);
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> textFileLines(const char* text, std::size_t length, std::size_t mostLines,
                                       std::size_t longestLine) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < length && lines.size() < mostLines) {
        std::size_t end = start;
        while (end < length && !isLineBreak(text[end])) {
            ++end;
        }
        // GDAL's line reader counts a line's bytes as it meets its break; the file's last line, without one, may
        // have a byte more.
        const bool lastWithoutBreak = end == length;
        // A line that is too long ends the reading and is itself dropped, while earlier lines
        // stand. With a limit of 100, a last line of 101 bytes without a break still passes. The
        // subtraction cannot wrap, since the first test has shown the line is not empty.
        if (end - start > longestLine && !(lastWithoutBreak && end - start - 1 == longestLine)) {
            break;
        }
        std::string line(text + start, end - start);
        // This cut comes after the length test, so bytes behind a zero byte count towards the
        // limit though they are not kept.
        line.resize(std::strlen(line.c_str()));  // the line's text ends at a zero byte
        lines.push_back(std::move(line));
        // Two different break characters in a row, such as "\r\n", are one break; "\n\n" is two
        // and yields an empty line.
        const bool pair = end + 1 < length && isLineBreak(text[end + 1]) && text[end + 1] != text[end];
        start = end + (pair ? 2 : 1);
    }
    return lines;
}

std::vector<ReaderLine> readerLines(const char* text, std::size_t length) {
    std::vector<ReaderLine> lines;
    for (std::string& line : textFileLines(text, length, readerLineCount)) {
        if (line.size() > readerLineBytes) {
            break;
        }
        // The words are split off before the line is moved from on the next step.
        std::vector<std::string> words = quotedWords(line, " \t");
        lines.push_back({std::move(line), std::move(words)});
    }
    return lines;
}

// The last matching line wins, whichever of the keywords it uses: 8 followed later by 16 gives 16.
// The result points into lines, so it holds only while they live unchanged. A keyword without a
// value is passed over.
const std::string* readerValue(const std::vector<ReaderLine>& lines, std::initializer_list<const char*> keywords) {
    const std::string* value = nullptr;
    for (const ReaderLine& line : lines) {
        if (line.words.size() < 2) {
            continue;
        }
        for (const char* keyword : keywords) {
            if (equalsIgnoringAsciiCase(line.words[0], keyword)) {
                value = &line.words[1];
            }
        }
    }
    return value;
}

// Here the first match wins, unlike readerValue. The keyword must open the line and be followed by
// white space, so a longer word that begins with it does not match. Quotes and trailing blanks
// stay in the result, which is empty when only blanks follow.
std::optional<std::string> readerLineRest(const std::vector<ReaderLine>& lines, const char* keyword) {
    const std::size_t length = std::strlen(keyword);
    for (const ReaderLine& line : lines) {
        if (line.text.size() > length && startsWithIgnoringAsciiCase(line.text.c_str(), keyword, length) &&
            isCSpace(line.text[length])) {
            std::size_t rest = length;
            while (rest < line.text.size() && isCSpace(line.text[rest])) {
                ++rest;
            }
            return line.text.substr(rest);
        }
    }
    return std::nullopt;
}

// Takes "12", "12.", ".5" and "-1.5e3"; refuses ".", "1e", "1,5" and "0x10". The form is checked
// here because scanDouble accepts more. A number too large, such as "1e999", comes back as
// infinity, so a caller needing a finite value must test for it.
std::optional<double> plainDecimal(const std::string& word) {
    const char* p = word.c_str();
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const bool whole = skipDigits(p);
    bool fraction = false;
    if (*p == '.') {
        ++p;
        fraction = skipDigits(p);
    }
    if (!whole && !fraction) {
        return std::nullopt;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') {
            ++p;
        }
        if (!skipDigits(p)) {
            return std::nullopt;
        }
    }
    double value = 0.0;
    if (*p != '\0' || scanDouble(word.c_str(), value) == nullptr) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> plainInteger(const std::string& word) {
    const char* p = word.c_str();
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const char* digits = p;
    if (!skipDigits(p) || *p != '\0') {
        return std::nullopt;
    }
    // Past 2^31 the word is no 32-bit integer: the sum stops growing there, before it could overflow.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t value = 0;
    // 2147483647 passes and 2147483648 only with a minus sign. The test follows each digit, so
    // leading zeros do no harm.
    for (const char* d = digits; d != p; ++d) {
        value = value * 10 + (*d - '0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace kaspotrd::rules
