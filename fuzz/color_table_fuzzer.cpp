// Fuzzes the colour table text parsers: the module's, which whatever the text reads inside it and writes 255 in
// the fourth byte of every entry, and GDAL's reader's of a ".clr", whose table holds at most 65536 entries, each
// set (fourth 255) or not (all 0), and which reads each word as strtol does where long has 64 bits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "kaspotrd_rules/colour_files.h"
#include "kaspotrd_rules/reader_lines.h"
#include "reader/color_table.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "color_table fuzzer: %s\n", what.c_str());
    std::abort();
}

void checkModuleTable(const char* text) {
    kaspotrd::ColorTable table{};
    if (!kaspotrd::parseColorTable(text, table)) {
        return;
    }
    for (const kaspotrd::ColorEntry& entry : table) {
        if (entry.filler != 255) {
            fault("a parsed entry has " + std::to_string(entry.filler) + " in its fourth byte");
        }
    }
}

// atoi where long has 64 bits: the low 32 bits of strtol's long.
void checkClrNumbers(const char* text, std::size_t length) {
    if (sizeof(long) != 8) {
        return;
    }
    for (const std::string& line : kaspotrd::rules::textFileLines(text, length, 64)) {
        for (const std::string& word : kaspotrd::rules::quotedWords(line, " \t")) {
            const auto want =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(std::strtol(word.c_str(), nullptr, 10)));
            if (const std::int32_t have = kaspotrd::rules::clrNumber(word); have != want) {
                fault("the word " + word + ": have " + std::to_string(have) + ", want " + std::to_string(want));
            }
        }
    }
}

void checkClrTable(const char* text, std::size_t length) {
    const std::vector<kaspotrd::rules::ClrEntry> entries = kaspotrd::rules::clrEntries(text, length);
    if (entries.size() > 65536) {
        fault("a table of " + std::to_string(entries.size()) + " entries");
    }
    for (const kaspotrd::rules::ClrEntry& entry : entries) {
        const bool unset = entry.alpha == 0 && entry.red == 0 && entry.green == 0 && entry.blue == 0;
        if (entry.alpha != 255 && !unset) {
            fault("an entry with " + std::to_string(entry.alpha) + " in its fourth");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;  // a colour table file is at most 1 MiB
    }
    const kaspotrd::fuzz::ZeroTerminatedCopy input(data, size);
    checkModuleTable(input.text());
    // GDAL's reader is given the bytes alone, without a zero after them: it must stop at the length.
    checkClrTable(reinterpret_cast<const char*>(data), size);
    checkClrNumbers(reinterpret_cast<const char*>(data), size);
    return 0;
}
