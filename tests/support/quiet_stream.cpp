// A host stream over bytes read once, allocating nothing afterwards.
#include "support/quiet_stream.h"

#include <algorithm>
#include <fstream>
#include <ios>
#include <iterator>
#include <utility>

namespace kaspotrd::testing {

// Serves a file's bytes from memory, loaded once in the constructor, so that open, read and seek
// work on a position in bytes_ without touching the disk. The operations open, length and pathName
// pass through enter, which throws HostError when the test has chosen that operation. openReader
// drives such a stream through identification, creation and opening of a reader.
QuietStream::QuietStream(std::string path) : path_(std::move(path)) {
    std::ifstream file(path_, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void QuietStream::enter(const char* operation) {
    // The order of the conditions matters: calls_ rises only for the chosen operation. With
    // throwFromCall 3 its first two calls pass, and the third and all later ones throw.
    if (throwingOperation != nullptr && std::strcmp(operation, throwingOperation) == 0 && ++calls_ >= throwFromCall) {
        throw HostError{code};
    }
}

std::int32_t QuietStream::open(KaWord /*mode*/) {
    enter("open");
    position_ = 0;
    return 1;
}

std::uint32_t QuietStream::read(void* buffer, std::uint32_t count) {
    // seek accepts targets beyond the end, so the position is checked here; otherwise the
    // subtraction below would wrap to a huge count.
    if (position_ < 0 || position_ >= static_cast<std::int64_t>(bytes_.size())) {
        return 0;
    }
    std::uint64_t available = bytes_.size() - static_cast<std::uint64_t>(position_);
    auto delivered = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
    std::memcpy(buffer, bytes_.data() + position_, delivered);
    position_ += delivered;
    return delivered;
}

std::int32_t QuietStream::seek(std::int32_t offset, std::int32_t origin) {
    std::int64_t target = origin == 0 ? offset : position_ + offset;
    // A refused seek leaves the position alone: from 8, an offset of -3 with a nonzero origin
    // moves to 5, while -9 would give -1 and answers 0.
    if (target < 0) {
        return 0;
    }
    position_ = target;
    return 1;
}

std::uint32_t QuietStream::length() {
    enter("length");
    return static_cast<std::uint32_t>(bytes_.size());
}

const char* QuietStream::pathName() {
    enter("pathName");
    return path_.c_str();
}

AnalyzerAndReader openReader(IdentifiedImage& image) {
    AnalyzerAndReader made{newKaFileAnalyzer(), nullptr};
    if (made.analyzer != nullptr && made.analyzer->identify(&image.stream, nullptr) == kaRecognised) {
        made.reader = made.analyzer->createReader(&image.stream);
        if (made.reader != nullptr && made.reader->open(0) != 1) {
            // A reader that does not open is released here and nulled, so the caller never sees
            // it. The analyzer stays in the result even without a reader, and the caller must
            // still release it.
            kaRelease(made.reader);
            made.reader = nullptr;
        }
    }
    return made;
}

}  // namespace kaspotrd::testing
