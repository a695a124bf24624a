// A fresh directory for one test's files.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kaspotrd::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kaspotrd-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    root_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::path(const std::string& name) const { return root_ + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& contents) const {
    std::string target = path(name);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + target);
    }
    return target;
}

std::string TempDir::write(const std::string& name, const std::vector<std::uint8_t>& contents) const {
    return write(name, std::string(contents.begin(), contents.end()));
}

}  // namespace kaspotrd::testing
