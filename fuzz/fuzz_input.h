// What the fuzz targets share: an exact-size copy of the input, and the split of one input into side files.
#ifndef KASPOTRD_FUZZ_FUZZ_INPUT_H
#define KASPOTRD_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kaspotrd::fuzz {

// The input's bytes followed by one zero byte, in an allocation of exactly that size, so that the sanitizer
// sees any read past the terminating zero.
class ZeroTerminatedCopy {
public:
    ZeroTerminatedCopy(const std::uint8_t* data, std::size_t size);
    const char* text() const { return bytes_.get(); }
    std::size_t size() const { return size_; }  // without the zero

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// One file of a split input.
struct NamedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Splits an input on marker lines "***NEWFILE***:<name>" (the line feed after the name ends the marker). The
// bytes before the first marker belong to defaultName. A later file of the same name replaces an earlier one.
std::vector<NamedFile> splitInput(const std::uint8_t* data, std::size_t size, const std::string& defaultName);

}  // namespace kaspotrd::fuzz

#endif  // KASPOTRD_FUZZ_FUZZ_INPUT_H
