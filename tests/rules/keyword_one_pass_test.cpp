// Keyword matching against the plain definition, on random texts: one keyword at a time, and several in the
// one pass that recognition makes.
#include "kaspotrd_rules/keyword_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace kaspotrd::rules {
namespace {

std::int32_t textLength(const std::string& text) { return static_cast<std::int32_t>(text.size()); }

// Where keyword matches by the plain definition, one line at a time: at a line start in any case, or anywhere
// in exact case in a last line without line feed; a zero byte ends the text.
const char* matchByLines(const char* keyword, const char* text, std::int32_t length) {
    const std::size_t keywordLength = std::strlen(keyword);
    for (const char* line = text;;) {
        bool atStart = true;
        for (std::size_t i = 0; i < keywordLength && atStart && line[i] != '\0'; ++i) {
            atStart = std::tolower(static_cast<unsigned char>(line[i])) ==
                      std::tolower(static_cast<unsigned char>(keyword[i]));
        }
        if (atStart && std::strlen(line) >= keywordLength) {
            return line;
        }
        const char* lineFeed = std::strchr(line, '\n');
        if (lineFeed == nullptr) {
            return std::strstr(line, keyword);
        }
        if (lineFeed - text + 1 == length) {
            return nullptr;
        }
        line = lineFeed + 1;
    }
}

TEST(KeywordScanBlocks, RandomTextsMatchWhereTheLineByLineScanDoes) {
    const char alphabet[] = {'\n', '\n', '\n', '\0', ' ', 'N', 'n', 'C', 'O', 'L', 'S', 's', '1', '7', 'x'};
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 1);
    std::uniform_int_distribution<std::size_t> lengthOf(0, 400);
    for (int round = 0; round < 20000; ++round) {
        std::string text(lengthOf(random), ' ');
        for (char& c : text) {
            c = alphabet[pick(random)];
        }
        // Plant whole keys now and then, so that matches are common.
        for (std::size_t at = 0; at + 8 < text.size(); at += 1 + lengthOf(random)) {
            text.replace(at, 8, (round & 1) ? "\nNCOLS 3" : "\nncols 4");
        }
        const char* want = matchByLines("NCOLS", text.c_str(), textLength(text));
        std::int32_t value = -7;
        bool found = findLong("NCOLS", text.c_str(), textLength(text), value);
        ASSERT_EQ(found, want != nullptr) << "round " << round;
        if (want != nullptr) {
            // The value is read after the match, so the text from the match on gives the same one.
            std::string fromMatch = text.substr(static_cast<std::size_t>(want - text.c_str()));
            std::int32_t wantValue = -7;
            ASSERT_TRUE(findLong("NCOLS", fromMatch.c_str(), textLength(fromMatch), wantValue));
            ASSERT_EQ(value, wantValue) << "round " << round;
        }
    }
}

TEST(KeywordScanBlocks, OnePassForSeveralKeywordsFindsWhatEachLookupFinds) {
    const std::array<const char*, 8> keywords = {"NCOLS",  "NROWS",           "NBITS",        "SKIPBYTES",
                                                 "NBANDS", "RECORDSKIPBYTES", "BANDROWBYTES", "TOTALROWBYTES"};
    const std::size_t count = keywords.size();
    const char* const planted[] = {"\nNCOLS 3",   "\nnrows 4",     "\nSKIPBYTES",    "\nRECORDSKIPBYTES 1",
                                   "\nNBANDS\t3", "TOTALROWBYTES", "\nbandrowbytes", "\rNBITS 4"};
    const char alphabet[] = {'\n', '\n', '\0', ' ', 'N', 'S', 'B', 'n', 'x', '1', '\r'};
    std::mt19937 random(12);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 1);
    std::uniform_int_distribution<std::size_t> pickPlanted(0, count - 1);
    std::uniform_int_distribution<std::size_t> lengthOf(0, 300);
    for (int round = 0; round < 20000; ++round) {
        std::string text(lengthOf(random), ' ');
        for (char& c : text) {
            c = alphabet[pick(random)];
        }
        for (std::size_t at = 0; at < text.size(); at += 1 + lengthOf(random) / 4) {
            text.insert(at, planted[pickPlanted(random)]);
        }
        const std::array<const char*, 8> matches = locateKeywords(keywords, text.c_str(), textLength(text));
        for (std::size_t i = 0; i < count; ++i) {
            const char* want = matchByLines(keywords[i], text.c_str(), textLength(text));
            ASSERT_EQ(matches[i], want) << keywords[i] << " in round " << round;
            ASSERT_EQ(locateKeyword(keywords[i], text.c_str(), textLength(text)), want) << keywords[i];
        }
    }
}

}  // namespace
}  // namespace kaspotrd::rules
