// Comparing texts without regard to ASCII letter case, whatever the C locale says.
#ifndef KASPOTRD_RULES_ASCII_CASE_H
#define KASPOTRD_RULES_ASCII_CASE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace kaspotrd::rules {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// text with its ASCII letters in capitals, or in small letters.
inline std::string asciiUpperText(std::string_view text) {
    std::string changed(text);
    for (char& letter : changed) {
        letter = asciiUpper(letter);
    }
    return changed;
}
inline std::string asciiLowerText(std::string_view text) {
    std::string changed(text);
    for (char& letter : changed) {
        letter = asciiLower(letter);
    }
    return changed;
}

// True when the first count bytes of text and prefix agree, letter case aside; both ending early also agree.
inline bool startsWithIgnoringAsciiCase(const char* text, const char* prefix, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i])) {
            return false;
        }
        if (text[i] == '\0') {
            return true;
        }
    }
    return true;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_ASCII_CASE_H
