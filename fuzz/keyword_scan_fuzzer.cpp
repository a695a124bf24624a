// Fuzzes the header keyword scanners with the module's own keywords, and the number readers beneath them
// against the C library's conversions they stand in for.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_input.h"
#include "kaspotrd_rules/keyword_scan.h"
#include "kaspotrd_rules/number_scan.h"

namespace {

constexpr const char* integerKeywords[] = {"NCOLS",           "NROWS",        "NBITS",         "SKIPBYTES", "NBANDS",
                                           "RECORDSKIPBYTES", "BANDROWBYTES", "TOTALROWBYTES", "BAND_RGB"};
constexpr const char* realKeywords[] = {"XDIM", "YDIM"};
constexpr const char* wordKeyword = "MAPUNITS";

[[noreturn]] void fail(const char* what, const char* text) {
    std::fprintf(stderr, "%s at \"%.40s\"\n", what, text);
    std::abort();
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A number reader's answer lies inside the text: at most at its terminating zero.
void checkInside(const char* end, const char* text, std::size_t size) {
    if (end != nullptr && (end <= text || end > text + size)) {
        fail("a number reader answered a place outside the text", text);
    }
}

// "%ld" is strtol in base 10; the reader saturates to 32 bits where strtoll saturates to 64.
void compareLong(const char* text, std::size_t size) {
    std::int32_t value = -7;
    const char* end = kaspotrd::rules::scanLong(text, value);
    checkInside(end, text, size);
    char* libraryEnd = nullptr;
    long long libraryValue = std::strtoll(text, &libraryEnd, 10);
    if (libraryEnd == text) {
        if (end != nullptr || value != -7) {
            fail("scanLong read a number where strtoll read none", text);
        }
        return;
    }
    long long clamped = std::min<long long>(std::max<long long>(libraryValue, INT32_MIN), INT32_MAX);
    if (end != libraryEnd || value != clamped) {
        fail("scanLong and strtoll disagree", text);
    }
}

// Where "%lf" reads a finite number in range, the reader gives the same value; sscanf's %n gives the end.
void compareDouble(const char* text, std::size_t size) {
    double value = -7.0;
    const char* end = kaspotrd::rules::scanDouble(text, value);
    checkInside(end, text, size);
    double libraryValue = 0.0;
    int consumed = 0;
    errno = 0;
    int read = std::sscanf(text, "%lf%n", &libraryValue, &consumed);
    if (read != 1) {
        // C libraries differ on a NaN followed by an unclosed "(": some read the NaN, others nothing.
        if (end != nullptr && !std::isnan(value)) {
            fail("scanDouble read a number where sscanf read none", text);
        }
        return;
    }
    if (errno == ERANGE || !std::isfinite(libraryValue)) {
        return;  // out of range: the reader's own documented result, not the C library's
    }
    if (end == nullptr || value != libraryValue || std::signbit(value) != std::signbit(libraryValue) ||
        end != text + consumed) {
        fail("scanDouble and sscanf disagree", text);
    }
}

void scanKeywords(const char* text, std::int32_t length) {
    for (const char* keyword : integerKeywords) {
        std::int32_t value = 0;
        kaspotrd::rules::findLong(keyword, text, length, value);
    }
    for (const char* keyword : realKeywords) {
        double value = 0.0;
        kaspotrd::rules::findDouble(keyword, text, length, value);
    }
    std::string word = "unchanged";
    if (!kaspotrd::rules::findWord(wordKeyword, text, length, word) && word != "unchanged") {
        fail("findWord changed its value without finding the keyword", text);
    }
    for (char c : word) {
        if (isSpace(c) || c == '\0') {
            fail("findWord gave a word with white space in it", text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;  // a header is at most 1 MiB
    }
    kaspotrd::fuzz::ZeroTerminatedCopy input(data, size);
    scanKeywords(input.text(), static_cast<std::int32_t>(input.size()));
    std::size_t textSize = std::strlen(input.text());
    compareLong(input.text(), textSize);
    compareDouble(input.text(), textSize);
    return 0;
}
