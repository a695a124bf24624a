// Finding a keyword in a header text and reading the value after it.
#include "kaspotrd_rules/keyword_scan.h"

#include <cstring>

#include "kaspotrd_rules/number_scan.h"

namespace kaspotrd::rules {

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

}  // namespace

const char* locateKeyword(const char* keyword, const char* text, std::int32_t textLength) {
    return locateKeywords(std::array<const char*, 1>{keyword}, text, textLength)[0];
}

bool readLongAt(const char* match, const char* keyword, std::int32_t& value) {
    if (match == nullptr) {
        return false;
    }
    scanLong(valueStart(match, keyword), value);
    return true;
}

bool findLong(const char* keyword, const char* text, std::int32_t textLength, std::int32_t& value) {
    return readLongAt(locateKeyword(keyword, text, textLength), keyword, value);
}

bool findDouble(const char* keyword, const char* text, std::int32_t textLength, double& value) {
    const char* match = locateKeyword(keyword, text, textLength);
    if (match == nullptr) {
        return false;
    }
    scanDouble(valueStart(match, keyword), value);
    return true;
}

bool findWord(const char* keyword, const char* text, std::int32_t textLength, std::string& value) {
    const char* match = locateKeyword(keyword, text, textLength);
    if (match == nullptr) {
        return false;
    }
    const char* start = skipSpace(valueStart(match, keyword));
    const char* end = start;
    while (*end != '\0' && !isSpace(*end)) {
        ++end;
    }
    if (end != start) {
        value.assign(start, static_cast<std::size_t>(end - start));
    }
    return true;
}

}  // namespace kaspotrd::rules
