// A fresh directory for one test's files, removed with everything in it when the test ends.
#ifndef KASPOTRD_TESTS_TEMP_DIR_H
#define KASPOTRD_TESTS_TEMP_DIR_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kaspotrd::testing {

// A name as the system's narrow file calls take it, as a path and back: on Windows in the system code page
// (the C++ library's own conversion of narrow names differs between its releases), elsewhere the bytes as they are.
std::filesystem::path systemPath(const std::string& name);
std::string systemName(const std::filesystem::path& path);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of name inside the directory.
    std::string path(const std::string& name) const;
    // Writes contents to name (creating directories on the way) and answers its path.
    std::string write(const std::string& name, const std::string& contents) const;
    std::string write(const std::string& name, const std::vector<std::uint8_t>& contents) const;
    // Makes name something that exists but is no regular file: a FIFO on POSIX systems (whose open blocks
    // unless told not to), a directory on Windows. False when the system refuses.
    bool makeSpecialFile(const std::string& name) const;
    // Makes a directory inside whose path is length characters, of pieces each short enough for one name, and
    // answers its path.
    std::string directoryOfLength(std::size_t length) const;

private:
    std::string root_;
};

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_TEMP_DIR_H
