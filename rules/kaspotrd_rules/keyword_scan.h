// Finding a keyword in a header text and reading the integer, real number or word after it.
//
// A keyword matches at the start of a line in any ASCII letter case; in a last line without a line feed it
// matches anywhere, in exact case. The value starts after the keyword and one more character, past any blanks,
// and is read as "%ld", "%lf" and "%s" read it (see number_scan.h): each first skips white space of any kind.
//
// Each scanner answers true when the keyword was found and false when not. A found keyword without a readable
// value answers true and leaves value as it was.
#ifndef KASPOTRD_RULES_KEYWORD_SCAN_H
#define KASPOTRD_RULES_KEYWORD_SCAN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kaspotrd_rules/ascii_case.h"

namespace kaspotrd::rules {

// text is zero-terminated and textLength its length without the zero; keyword is non-empty.
bool findLong(const char* keyword, const char* text, std::int32_t textLength, std::int32_t& value);
bool findDouble(const char* keyword, const char* text, std::int32_t textLength, double& value);
bool findWord(const char* keyword, const char* text, std::int32_t textLength, std::string& value);

// Where a keyword matches in text, as the scanners find it; null when it does not.
const char* locateKeyword(const char* keyword, const char* text, std::int32_t textLength);

// The same for several keywords in one pass over the text: entry i is what locateKeyword gives keywords[i].
template <std::size_t count>
std::array<const char*, count> locateKeywords(const std::array<const char*, count>& keywords, const char* text,
                                              std::int32_t textLength);

// findLong's answer and value for keyword located at match (null: not found).
bool readLongAt(const char* match, const char* keyword, std::int32_t& value);

template <std::size_t count>
std::array<const char*, count> locateKeywords(const std::array<const char*, count>& keywords, const char* text,
                                              std::int32_t textLength) {
    std::array<const char*, count> matches{};
    std::array<std::size_t, count> lengths{};
    std::array<char, count> firstLetters{};
    for (std::size_t i = 0; i < count; ++i) {
        lengths[i] = std::strlen(keywords[i]);
        firstLetters[i] = asciiLower(keywords[i][0]);
    }
    // Each line start is compared with the keywords still unmatched, first by their first letter.
    std::size_t pending = count;
    auto visit = [&](const char* lineStart) {
        const char first = asciiLower(*lineStart);
        for (std::size_t i = 0; i < count; ++i) {
            if (matches[i] == nullptr && first == firstLetters[i] &&
                startsWithIgnoringAsciiCase(lineStart, keywords[i], lengths[i])) {
                matches[i] = lineStart;
                --pending;
            }
        }
        return pending == 0;
    };
    const char* lineStart = text;
    for (bool done = visit(lineStart); !done;) {
        const char* lineFeed = std::strchr(lineStart, '\n');
        if (lineFeed == nullptr) {
            // A last line without a line feed: the keywords still missing match anywhere in it, in exact case.
            for (std::size_t i = 0; i < count; ++i) {
                if (matches[i] == nullptr) {
                    matches[i] = std::strstr(lineStart, keywords[i]);
                }
            }
            break;
        }
        if (lineFeed - text + 1 == textLength) {
            break;
        }
        lineStart = lineFeed + 1;
        done = visit(lineStart);
    }
    return matches;
}

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_KEYWORD_SCAN_H
