// What the fuzz targets share: an exact-size copy of the input, the split of one input into side files, and the
// private folder they are written into.
#ifndef KASPOTRD_FUZZ_FUZZ_INPUT_H
#define KASPOTRD_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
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

// A fresh folder under the system's temporary folder, named from prefix, removed with its files when it ends;
// a process that cannot make one aborts, as a fuzz target has no other way to fail.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string path(const std::string& name) const { return root_ + "/" + name; }
    // The names of the files in the folder now.
    std::set<std::string> names() const;
    // Removes the files of names from the folder, then writes each of files whose name is one of them.
    void replaceFiles(const std::vector<std::string>& names, const std::vector<NamedFile>& files) const;

private:
    std::string root_;
};

}  // namespace kaspotrd::fuzz

#endif  // KASPOTRD_FUZZ_FUZZ_INPUT_H
