// The number readers beneath the keyword scanners, also used for colour table lines.
//
// Each skips leading white space, reads as much of one number as "%ld" or "%lf" would, stores it and answers the
// first character after it; when no number can be read it answers null and leaves value as it was. Integers
// outside the signed 32-bit range saturate to INT32_MIN or INT32_MAX; reals outside the double range become an
// infinity, and reals too small for it the nearest representable value (zero or a denormal). Numbers are read
// without regard to the C locale.
#ifndef KASPOTRD_RULES_NUMBER_SCAN_H
#define KASPOTRD_RULES_NUMBER_SCAN_H

#include <cstdint>

namespace kaspotrd::rules {

// text is zero-terminated.
const char* scanLong(const char* text, std::int32_t& value);
const char* scanDouble(const char* text, double& value);

// White space as the scan formats skip it, in the C locale.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* skipSpace(const char* p) {
    while (isSpace(*p)) {
        ++p;
    }
    return p;
}

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_NUMBER_SCAN_H
