// Reading integers and real numbers as the C library's "%ld" and "%lf" read them, without undefined behaviour.
#include "kaspotrd_rules/number_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "kaspotrd_rules/ascii_case.h"

namespace kaspotrd::rules {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
    if (asciiLower(*p) != letter) {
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
    if (asciiLower(*p) != letter) {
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

bool startsWithWord(const char* p, const char* word) { return startsWithIgnoringAsciiCase(p, word, std::strlen(word)); }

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
        if (asciiLower(*p) == 'i') {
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
    token.hex = p[0] == '0' && asciiLower(p[1]) == 'x';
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

}  // namespace kaspotrd::rules
