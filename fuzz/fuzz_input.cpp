// An exact-size copy of a fuzz input, the split of one input into side files, and their scratch folder.
#include "fuzz_input.h"

#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // unlink

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace kaspotrd::fuzz {

namespace {
// Prepares fuzz input for code that reads text or files. splitInput cuts one input at its marker
// lines into named byte blocks, and ScratchDirectory::replaceFiles puts such blocks on disk for
// code that opens paths. ZeroTerminatedCopy serves parsers that take text in memory. The directory
// lives as long as its object, while its files are replaced input by input.
constexpr std::string_view marker = "***NEWFILE***:";

// A repeated name drops the earlier block and goes to the end, so the last one wins and names stay
// unique.
void keep(std::vector<NamedFile>& files, std::string name, const std::uint8_t* first, const std::uint8_t* last) {
    auto same = std::find_if(files.begin(), files.end(), [&](const NamedFile& file) {
        return file.name == name;
    });
    if (same != files.end()) {
        files.erase(same);
    }
    files.push_back({std::move(name), std::vector<std::uint8_t>(first, last)});
}

// The next marker at a line start in [from, last), or last.
const std::uint8_t* nextMarker(const std::uint8_t* begin, const std::uint8_t* from, const std::uint8_t* last) {
    for (const std::uint8_t* p = from; p < last; ++p) {
        // Testing for begin first keeps p[-1] inside the input.
        bool lineStart = p == begin || p[-1] == '\n';
        // The length test comes before memcmp so that a marker cut off at the end is not read past
        // last.
        if (lineStart && static_cast<std::size_t>(last - p) >= marker.size() &&
            std::memcmp(p, marker.data(), marker.size()) == 0) {
            return p;
        }
    }
    return last;
}
}  // namespace

// The allocation ends right at the added zero, so a read beyond it leaves the block, which
// AddressSanitizer can report.
ZeroTerminatedCopy::ZeroTerminatedCopy(const std::uint8_t* data, std::size_t size)
    : bytes_(new char[size + 1]), size_(size) {
    // Empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size != 0) {
        std::memcpy(bytes_.get(), data, size);
    }
    bytes_[size] = '\0';
}

// With default name "scene.hdr", "A\n***NEWFILE***:scene.clr\nB" gives scene.hdr "A\n" and
// scene.clr "B". The default block is kept even when empty, so the result has at least one entry.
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
        // A name that runs to the end of the input without a newline gets an empty block, kept on
        // the next round before the loop ends.
        start = nameEnd == last ? last : nameEnd + 1;
        found = nextMarker(data, start, last);
    }
    return files;
}

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    root_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::set<std::string> ScratchDirectory::names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

void ScratchDirectory::replaceFiles(const std::vector<std::string>& names, const std::vector<NamedFile>& files) const {
    // Every listed name is removed, even those absent from files, so that nothing of the previous
    // input remains.
    for (const std::string& name : names) {
        ::unlink(path(name).c_str());
    }
    for (const NamedFile& file : files) {
        // Names come from the input's own bytes; only listed ones are written, which are also the
        // ones the next call removes.
        if (std::find(names.begin(), names.end(), file.name) == names.end()) {
            continue;
        }
        std::ofstream out(path(file.name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    }
}

}  // namespace kaspotrd::fuzz
