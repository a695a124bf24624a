// A host stream over bytes held in memory: each read is one copy from them, and no call allocates.
#ifndef KASPOTRD_TESTS_MEMORY_STREAM_H
#define KASPOTRD_TESTS_MEMORY_STREAM_H

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::testing {

class MemoryStream final : public KaFileStream {
public:
    // contents stand for the file at path, which need not exist; the header beside it is found by that path.
    MemoryStream(std::string path, std::vector<std::uint8_t> contents)
        : path_(std::move(path)), contents_(std::move(contents)) {}

    std::int32_t open(KaWord) override {
        position_ = 0;
        return 1;
    }
    std::int32_t relayB() override { return 0; }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        std::size_t available = position_ < contents_.size() ? contents_.size() - position_ : 0;
        std::size_t delivered = count < available ? count : available;
        if (delivered == 0) {
            return 0;
        }
        std::memcpy(buffer, contents_.data() + position_, delivered);
        position_ += delivered;
        return static_cast<std::uint32_t>(delivered);
    }
    std::int32_t seek(std::int32_t offset, std::int32_t origin) override {
        std::int64_t base = origin == 0 ? 0 : static_cast<std::int64_t>(position_);
        std::int64_t target = base + offset;
        position_ = target < 0 ? 0 : static_cast<std::size_t>(target);
        return 1;
    }
    void relayC() override {}
    KaWord relayA(KaWord, KaWord) override { return 0; }
    std::uint32_t length() override { return static_cast<std::uint32_t>(contents_.size()); }
    const char* pathName() override { return path_.c_str(); }

    const std::vector<std::uint8_t>& contents() const { return contents_; }

private:
    std::string path_;
    std::vector<std::uint8_t> contents_;
    std::size_t position_ = 0;
};

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_MEMORY_STREAM_H
