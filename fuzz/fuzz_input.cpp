// An exact-size copy of a fuzz input, and the split of one input into side files.
#include "fuzz_input.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kaspotrd::fuzz {

namespace {
constexpr std::string_view marker = "***NEWFILE***:";

void keep(std::vector<NamedFile>& files, std::string name, const std::uint8_t* first, const std::uint8_t* last) {
    auto same = std::find_if(files.begin(), files.end(), [&](const NamedFile& file) { return file.name == name; });
    if (same != files.end()) {
        files.erase(same);
    }
    files.push_back({std::move(name), std::vector<std::uint8_t>(first, last)});
}

// The next marker at a line start in [from, last), or last.
const std::uint8_t* nextMarker(const std::uint8_t* begin, const std::uint8_t* from, const std::uint8_t* last) {
    for (const std::uint8_t* p = from; p < last; ++p) {
        bool lineStart = p == begin || p[-1] == '\n';
        if (lineStart && static_cast<std::size_t>(last - p) >= marker.size() &&
            std::memcmp(p, marker.data(), marker.size()) == 0) {
            return p;
        }
    }
    return last;
}
}  // namespace

ZeroTerminatedCopy::ZeroTerminatedCopy(const std::uint8_t* data, std::size_t size)
    : bytes_(new char[size + 1]), size_(size) {
    if (size != 0) {
        std::memcpy(bytes_.get(), data, size);
    }
    bytes_[size] = '\0';
}

std::vector<NamedFile> splitInput(const std::uint8_t* data, std::size_t size, const std::string& defaultName) {
    std::vector<NamedFile> files;
    const std::uint8_t* last = data + size;
    const std::uint8_t* start = data;
    const std::uint8_t* found = nextMarker(data, data, last);
    std::string name = defaultName;
    for (;;) {
        keep(files, name, start, found);
        if (found == last) {
            break;
        }
        const std::uint8_t* nameStart = found + marker.size();
        const std::uint8_t* nameEnd = std::find(nameStart, last, static_cast<std::uint8_t>('\n'));
        name.assign(nameStart, nameEnd);
        start = nameEnd == last ? last : nameEnd + 1;
        found = nextMarker(data, start, last);
    }
    return files;
}

}  // namespace kaspotrd::fuzz
