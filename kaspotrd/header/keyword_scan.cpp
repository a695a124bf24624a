// Finding a keyword in a header text and reading the value after it.
#include "kaspotrd/header/keyword_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "kaspotrd/platform/string_compare.h"

#if (defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__))
#define KASPOTRD_X86_SCAN 1
#include <emmintrin.h>
#endif

namespace kaspotrd {

namespace {

// White space as the scan formats skip it, in the C locale.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const char* skipSpace(const char* p) {
    while (isSpace(*p)) {
        ++p;
    }
    return p;
}

// How a walk over the line starts of a text ended.
enum class WalkEnd {
    stopped,     // the visitor stopped at a line start
    lastLine,    // the text ends in a line without a line feed, which starts where the walk stands
    noLastLine,  // the text's last byte is a line feed
};
struct LineWalk {
    WalkEnd end;
    const char* lineStart;
};

// Follows the line feeds from the line start at lineStart, visiting each further line start until visit answers
// true; one line at a time.
template <typename Visit>
LineWalk walkLines(const char* text, std::int32_t textLength, const char* lineStart, Visit& visit) {
    for (;;) {
        const char* lineFeed = std::strchr(lineStart, '\n');
        if (lineFeed == nullptr) {
            return {WalkEnd::lastLine, lineStart};
        }
        if (lineFeed - text + 1 == textLength) {
            return {WalkEnd::noLastLine, nullptr};
        }
        lineStart = lineFeed + 1;
        if (visit(lineStart)) {
            return {WalkEnd::stopped, lineStart};
        }
    }
}

#if KASPOTRD_X86_SCAN

// The line feeds and zero bytes among the 64 bytes at block, one bit each, lowest bit first.
__attribute__((target("sse2"))) inline std::uint64_t stopsIn(const char* block) {
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i zeros = _mm_setzero_si128();
    std::uint64_t stops = 0;
    for (std::size_t part = 0; part < 4; ++part) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        auto found = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeeds), _mm_cmpeq_epi8(bytes, zeros))));
        stops |= std::uint64_t{found} << (16 * part);
    }
    return stops;
}

// The same walk over every whole block of 64 bytes of the text, a block at a time instead of a line at a time, so
// that a text of many short lines is walked at the speed of its bytes rather than of its lines. Answers whether
// it ended there; if not, walkLines goes on from the line start it leaves in walk.
template <typename Visit>
__attribute__((target("sse2"))) bool walkWholeBlocks(const char* text, std::int32_t textLength, Visit& visit,
                                                     LineWalk& walk) {
    const char* lineStart = text;
    const std::size_t length = static_cast<std::size_t>(textLength);
    for (std::size_t offset = 0; length - offset >= 64; offset += 64) {
        const char* block = text + offset;
        for (std::uint64_t stops = stopsIn(block); stops != 0; stops &= stops - 1) {
            const char* stop = block + __builtin_ctzll(stops);
            if (*stop == '\0') {
                walk = {WalkEnd::lastLine, lineStart};
                return true;
            }
            if (stop - text + 1 == textLength) {
                walk = {WalkEnd::noLastLine, nullptr};
                return true;
            }
            lineStart = stop + 1;
            if (visit(lineStart)) {
                walk = {WalkEnd::stopped, lineStart};
                return true;
            }
        }
    }
    walk = {WalkEnd::stopped, lineStart};
    return false;
}

bool hasSse2() { return __builtin_cpu_supports("sse2"); }

#endif  // KASPOTRD_X86_SCAN

// Visits the line starts of text in order, the first at text itself, until visit answers true. A zero byte ends
// the text as the scanners see it.
template <typename Visit>
LineWalk walkLineStarts(const char* text, std::int32_t textLength, Visit visit) {
    if (visit(text)) {
        return {WalkEnd::stopped, text};
    }
    const char* lineStart = text;
#if KASPOTRD_X86_SCAN
    if (textLength > 0 && hasSse2()) {
        LineWalk walk{};
        if (walkWholeBlocks(text, textLength, visit, walk)) {
            return walk;
        }
        lineStart = walk.lineStart;
    }
#endif
    return walkLines(text, textLength, lineStart, visit);
}

}  // namespace

const char* locateKeyword(const char* keyword, const char* text, std::int32_t textLength) {
    const std::size_t keywordLength = std::strlen(keyword);
    LineWalk walk = walkLineStarts(text, textLength, [&](const char* lineStart) {
        return platform::startsWithIgnoringAsciiCase(lineStart, keyword, keywordLength);
    });
    switch (walk.end) {
        case WalkEnd::stopped:
            return walk.lineStart;
        case WalkEnd::lastLine:
            return std::strstr(walk.lineStart, keyword);
        case WalkEnd::noLastLine:
            break;
    }
    return nullptr;
}

void locateKeywords(const char* const* keywords, std::size_t count, const char* text, std::int32_t textLength,
                    const char** matches) {
    if (count > maxKeywordsAtOnce) {
        for (std::size_t i = 0; i < count; ++i) {
            matches[i] = locateKeyword(keywords[i], text, textLength);
        }
        return;
    }
    // Each line start is compared with the keywords still unmatched, first by their first letter.
    std::size_t lengths[maxKeywordsAtOnce];
    char firstLetters[maxKeywordsAtOnce];
    for (std::size_t i = 0; i < count; ++i) {
        matches[i] = nullptr;
        lengths[i] = std::strlen(keywords[i]);
        firstLetters[i] = platform::asciiLower(keywords[i][0]);
    }
    std::size_t pending = count;
    LineWalk walk = walkLineStarts(text, textLength, [&](const char* lineStart) {
        const char first = platform::asciiLower(*lineStart);
        for (std::size_t i = 0; i < count; ++i) {
            if (matches[i] == nullptr && first == firstLetters[i] &&
                platform::startsWithIgnoringAsciiCase(lineStart, keywords[i], lengths[i])) {
                matches[i] = lineStart;
                --pending;
            }
        }
        return pending == 0;
    });
    if (walk.end == WalkEnd::lastLine) {
        for (std::size_t i = 0; i < count; ++i) {
            if (matches[i] == nullptr) {
                matches[i] = std::strstr(walk.lineStart, keywords[i]);
            }
        }
    }
}

namespace {

// Where the value after the keyword found at match begins: past the keyword, one more character (never past
// the end of the text) and any blanks.
const char* valueStart(const char* match, const char* keyword) {
    const char* p = match + std::strlen(keyword);
    if (*p != '\0') {
        ++p;
    }
    while (*p == ' ') {
        ++p;
    }
    return p;
}

// The pieces of a real number as "%lf" takes them.
struct RealToken {
    bool negative = false;
    bool hex = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::string_view mantissa;  // the digits with the point, as from_chars reads them
    std::string_view exponent;  // the complete exponent, letter included, or empty
    const char* end = nullptr;
};

// Reads an exponent letter, an optional sign and digits; an exponent without digits is not part of the number.
std::string_view readExponent(const char* p, char letter) {
    if (platform::asciiLower(*p) != letter) {
        return {};
    }
    const char* digits = p + 1;
    if (*digits == '+' || *digits == '-') {
        ++digits;
    }
    const char* end = digits;
    while (isDigit(*end)) {
        ++end;
    }
    return end == digits ? std::string_view() : std::string_view(p, static_cast<std::size_t>(end - p));
}

// The end of the characters "%lf" consumes for an exponent: the letter and sign even without digits.
const char* consumeExponent(const char* p, char letter) {
    if (platform::asciiLower(*p) != letter) {
        return p;
    }
    ++p;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    while (isDigit(*p)) {
        ++p;
    }
    return p;
}

template <bool (*isDigitOf)(char)>
const char* readDigits(const char* p, std::string_view& digits) {
    const char* start = p;
    while (isDigitOf(*p)) {
        ++p;
    }
    digits = std::string_view(start, static_cast<std::size_t>(p - start));
    return p;
}

bool startsWithWord(const char* p, const char* word) {
    return platform::startsWithIgnoringAsciiCase(p, word, std::strlen(word));
}

// The decimal (or, for hex, binary) exponent of the number's leading digit, to tell overflow from underflow.
std::int64_t magnitude(const RealToken& token) {
    std::int64_t exponent = 0;
    if (!token.exponent.empty()) {
        std::string_view digits = token.exponent.substr(1);
        bool negative = digits.front() == '-';
        if (digits.front() == '+' || digits.front() == '-') {
            digits.remove_prefix(1);
        }
        for (char c : digits) {
            exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), std::int64_t{1} << 40);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    const std::int64_t digitWeight = token.hex ? 4 : 1;
    std::string_view integer = token.integerDigits;
    std::size_t firstNonZero = integer.find_first_not_of('0');
    if (firstNonZero != std::string_view::npos) {
        return exponent + digitWeight * static_cast<std::int64_t>(integer.size() - firstNonZero);
    }
    std::size_t leadingZeros = token.fractionDigits.find_first_not_of('0');
    if (leadingZeros == std::string_view::npos) {
        return std::numeric_limits<std::int64_t>::min();  // the number is zero
    }
    return exponent - digitWeight * static_cast<std::int64_t>(leadingZeros);
}

double convert(const RealToken& token) {
    if (token.integerDigits.empty() && token.fractionDigits.empty()) {
        return 0.0;  // "0x." alone reads as zero
    }
    const char* first = token.mantissa.data();
    const char* last = token.exponent.empty() ? token.mantissa.data() + token.mantissa.size()
                                              : token.exponent.data() + token.exponent.size();
    double value = 0.0;
    std::from_chars_result result =
        std::from_chars(first, last, value, token.hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = magnitude(token) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

// Reads a real number at p as "%lf" does: decimal or hexadecimal, with an optional exponent, or an infinity or
// a NaN. False when "%lf" would read nothing.
bool readReal(const char* p, RealToken& token) {
    if (*p == '+' || *p == '-') {
        token.negative = *p == '-';
        ++p;
    }
    if (startsWithWord(p, "inf")) {
        p += 3;
        if (platform::asciiLower(*p) == 'i') {
            if (!startsWithWord(p, "inity")) {
                return false;
            }
            p += 5;
        }
        token.mantissa = "inf";
        token.end = p;
        return true;
    }
    if (startsWithWord(p, "nan")) {
        token.mantissa = "nan";
        token.end = p + 3;
        return true;
    }
    token.hex = p[0] == '0' && platform::asciiLower(p[1]) == 'x';
    if (token.hex) {
        p += 2;
        if (!isHexDigit(*p) && *p != '.') {
            return false;
        }
    }
    const char* mantissaStart = p;
    p = token.hex ? readDigits<isHexDigit>(p, token.integerDigits) : readDigits<isDigit>(p, token.integerDigits);
    if (*p == '.') {
        ++p;
        p = token.hex ? readDigits<isHexDigit>(p, token.fractionDigits) : readDigits<isDigit>(p, token.fractionDigits);
    }
    token.mantissa = std::string_view(mantissaStart, static_cast<std::size_t>(p - mantissaStart));
    if (token.integerDigits.empty() && token.fractionDigits.empty()) {
        if (!token.hex) {
            return false;
        }
        token.end = p;  // "0x." ends before any exponent
        return true;
    }
    const char letter = token.hex ? 'p' : 'e';
    token.exponent = readExponent(p, letter);
    token.end = consumeExponent(p, letter);
    return true;
}

double realValue(const RealToken& token) {
    double value = 0.0;
    if (token.mantissa == "inf") {
        value = std::numeric_limits<double>::infinity();
    } else if (token.mantissa == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        value = convert(token);
    }
    return token.negative ? -value : value;
}

}  // namespace

const char* scanLong(const char* text, std::int32_t& value) {
    const char* p = skipSpace(text);
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (!isDigit(*p)) {
        return nullptr;
    }
    // Accumulate the magnitude, saturating just past the 32-bit range so that no step can overflow.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitudeSoFar = 0;
    for (; isDigit(*p); ++p) {
        magnitudeSoFar = std::min(magnitudeSoFar * 10 + (*p - '0'), limit);
    }
    std::int64_t signedValue = negative ? -magnitudeSoFar : magnitudeSoFar;
    value = static_cast<std::int32_t>(std::clamp<std::int64_t>(signedValue, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
    return p;
}

const char* scanDouble(const char* text, double& value) {
    RealToken token;
    if (!readReal(skipSpace(text), token)) {
        return nullptr;
    }
    value = realValue(token);
    return token.end;
}

std::int32_t readLongAt(const char* match, const char* keyword, std::int32_t& value) {
    if (match == nullptr) {
        return 0;
    }
    scanLong(valueStart(match, keyword), value);
    return 1;
}

std::int32_t findLong(const char* keyword, const char* text, std::int32_t textLength, std::int32_t& value) {
    return readLongAt(locateKeyword(keyword, text, textLength), keyword, value);
}

std::int32_t findDouble(const char* keyword, const char* text, std::int32_t textLength, double& value) {
    const char* match = locateKeyword(keyword, text, textLength);
    if (match == nullptr) {
        return 0;
    }
    scanDouble(valueStart(match, keyword), value);
    return 1;
}

std::int32_t findWord(const char* keyword, const char* text, std::int32_t textLength, std::string& value) {
    const char* match = locateKeyword(keyword, text, textLength);
    if (match == nullptr) {
        return 0;
    }
    const char* start = skipSpace(valueStart(match, keyword));
    const char* end = start;
    while (*end != '\0' && !isSpace(*end)) {
        ++end;
    }
    if (end != start) {
        value.assign(start, static_cast<std::size_t>(end - start));
    }
    return 1;
}

}  // namespace kaspotrd
