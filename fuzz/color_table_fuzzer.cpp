// Fuzzes the colour table text parser: whatever the text, it reads inside it, and every entry it writes has
// 255 in its fourth byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "reader/color_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;  // a colour table file is at most 1 MiB
    }
    kaspotrd::fuzz::ZeroTerminatedCopy input(data, size);
    kaspotrd::ColorTable table{};
    bool complete = kaspotrd::parseColorTable(input.text(), table);
    if (complete) {
        for (const kaspotrd::ColorEntry& entry : table) {
            if (entry.filler != 255) {
                std::fprintf(stderr, "a parsed entry has %u in its fourth byte\n", entry.filler);
                std::abort();
            }
        }
    }
    return 0;
}
