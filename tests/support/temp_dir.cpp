// A fresh directory for one test's files.
#include "support/temp_dir.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ios>
#include <random>
#include <stdexcept>

#if defined(_WIN32)
#include <system_error>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kaspotrd::testing {

#if defined(_WIN32)
// Gives a test its own directory, builds files and folders in it, and deletes the tree when the
// object goes. The root is kept as a narrow string in the system's encoding, so the paths handed
// out suit narrow file calls; each std::filesystem call or stream gets them back through
// systemPath. On Windows both conversions call the system twice, first for the size and then to
// fill a string of that size.
std::filesystem::path systemPath(const std::string& name) {
    int size = static_cast<int>(name.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), static_cast<int>(wide.size()));
    return std::filesystem::path(wide);
}

std::string systemName(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    int size = static_cast<int>(wide.size());
    std::string name(
        static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, name.data(), static_cast<int>(name.size()), nullptr, nullptr);
    return name;
}
#else
std::filesystem::path systemPath(const std::string& name) { return std::filesystem::path(name); }

std::string systemName(const std::filesystem::path& path) { return path.native(); }
#endif

namespace {

// A directory of a fresh random name under the system's temporary directory; create_directory answers false
// when the name is taken, so two tests never share one.
std::filesystem::path makeFreshDirectory() {
    // Seeded once per process; later calls carry on the same sequence, so a retry gets a new
    // number.
    static std::mt19937_64 names{std::random_device{}()};
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = parent / ("kaspotrd-test-" + std::to_string(names()));
        if (std::filesystem::create_directory(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

}  // namespace

TempDir::TempDir() : root_(systemName(makeFreshDirectory())) {}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the test program.
    std::filesystem::remove_all(systemPath(root_), ignored);
}

std::string TempDir::path(const std::string& name) const { return root_ + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& contents) const {
    std::string target = path(name);
    std::filesystem::create_directories(systemPath(target).parent_path());
    // Binary mode keeps Windows from turning "\n" into "\r\n", so the bytes land as given.
    std::ofstream file(systemPath(target), std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A failed open also ends here, because the stream records the failure instead of throwing.
    if (!file) {
        throw std::runtime_error("cannot write " + target);
    }
    return target;
}

std::string TempDir::write(const std::string& name, const std::vector<std::uint8_t>& contents) const {
    return write(name, std::string(contents.begin(), contents.end()));
}

// Lengths count bytes of the narrow path, root included. A length no greater than the root's
// answers the root itself, and exactly one more throws, as a slash needs a letter after it.
std::string TempDir::directoryOfLength(std::size_t length) const {
    std::string made = path("");
    made.pop_back();
    while (made.size() < length) {
        std::size_t remaining = length - made.size();
        if (remaining < 2) {
            throw std::invalid_argument("no folder of " + std::to_string(length) + " characters in " + path(""));
        }
        std::size_t piece = std::min<std::size_t>(200, remaining - 1);
        // With a 40-character root and length 242, a piece of 200 would leave 1 character; 199
        // makes 240, and "/d" completes 242.
        if (remaining - 1 - piece == 1) {
            --piece;  // the last piece then has room for its slash and one letter
        }
        made += "/" + std::string(piece, 'd');
    }
    std::filesystem::create_directories(systemPath(made));
    return made;
}

bool TempDir::makeSpecialFile(const std::string& name) const {
#if defined(_WIN32)
    std::error_code error;
    return std::filesystem::create_directory(systemPath(path(name)), error);
#else
    // Unlike write, this makes no parent directories; a name already taken gives false.
    return ::mkfifo(path(name).c_str(), 0600) == 0;
#endif
}

}  // namespace kaspotrd::testing
