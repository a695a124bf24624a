// Finding a keyword in a header text and reading the integer, real number or word after it.
//
// A keyword matches at the start of a line in any ASCII letter case; in a last line without a line feed it
// matches anywhere, in exact case. The value starts after the keyword and one more character, past any blanks,
// and is read as "%ld", "%lf" and "%s" read it: each first skips white space of any kind.
//
// Each scanner answers 1 when the keyword was found and 0 when not. A found keyword without a readable value
// answers 1 and leaves value as it was. Integers outside the signed 32-bit range saturate to INT32_MIN or
// INT32_MAX; reals outside the double range become an infinity, and reals too small for it the nearest
// representable value (zero or a denormal). Numbers are read without regard to the C locale.
#ifndef KASPOTRD_HEADER_KEYWORD_SCAN_H
#define KASPOTRD_HEADER_KEYWORD_SCAN_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace kaspotrd {

// text is zero-terminated and textLength its length without the zero; keyword is non-empty.
std::int32_t findLong(const char* keyword, const char* text, std::int32_t textLength, std::int32_t& value);
std::int32_t findDouble(const char* keyword, const char* text, std::int32_t textLength, double& value);
std::int32_t findWord(const char* keyword, const char* text, std::int32_t textLength, std::string& value);

// Where a keyword matches in text, as the scanners find it; null when it does not.
const char* locateKeyword(const char* keyword, const char* text, std::int32_t textLength);
// The same for count keywords in one pass over the text (up to maxKeywordsAtOnce; more take a pass each):
// matches[i] is what locateKeyword gives keywords[i].
inline constexpr std::size_t maxKeywordsAtOnce = 16;
void locateKeywords(const char* const* keywords, std::size_t count, const char* text, std::int32_t textLength,
                    const char** matches);
// findLong's answer and value for keyword located at match (null: not found).
std::int32_t readLongAt(const char* match, const char* keyword, std::int32_t& value);

// The number readers beneath the scanners, also used for colour table lines. Each skips leading white space,
// reads as much of one number as "%ld" or "%lf" would, stores it and answers the first character after it;
// when no number can be read it answers null and leaves value as it was.
const char* scanLong(const char* text, std::int32_t& value);
const char* scanDouble(const char* text, double& value);

}  // namespace kaspotrd

#endif  // KASPOTRD_HEADER_KEYWORD_SCAN_H
