// The driver's stream over one image file. The driver owns it, so it may place the stream at a row's start
// before asking the module for that row, which is how rows are read in any order.
#ifndef KASPOTRD_GDAL_FILE_STREAM_H
#define KASPOTRD_GDAL_FILE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::gdal {

class FileStream final : public KaFileStream {
public:
    // Opens path for reading; isOpen() tells whether it opened as a regular file.
    explicit FileStream(std::string path);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    // The file's size in bytes, in full (length() gives the low 32 bits the interface carries).
    std::uint64_t size() const { return size_; }

    std::int32_t open(KaWord mode) override;
    std::int32_t relayB() override { return 1; }
    // Never reads past the end of the file, nor past the guarded buffer (see guardBuffer).
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t seek(std::int32_t offset, std::int32_t origin) override;
    void relayC() override {}
    KaWord relayA(KaWord, KaWord) override { return 0; }
    std::uint32_t length() override { return static_cast<std::uint32_t>(size_); }
    const char* pathName() override { return path_.c_str(); }

    // Puts the position at offset, for the next read.
    void placeAt(std::uint64_t offset) { position_ = offset; }
    // Reads that start inside [start, start + capacity) and would run past its end are refused (answer 0),
    // so that no layout the module derives can write past the driver's row buffer.
    void guardBuffer(const std::uint8_t* start, std::size_t capacity);

private:
    bool overrunsGuard(const void* buffer, std::uint32_t count) const;

    std::string path_;
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    const std::uint8_t* guardStart_ = nullptr;
    std::size_t guardCapacity_ = 0;
};

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_FILE_STREAM_H
