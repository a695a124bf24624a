// A host stream that allocates nothing once made, so that the allocations a test counts are the module's: the
// image bytes are read when it is made, and it can be told to throw from one operation.
#ifndef KASPOTRD_TESTS_SUPPORT_QUIET_STREAM_H
#define KASPOTRD_TESTS_SUPPORT_QUIET_STREAM_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kaspotrd80/interfaces.h>
#include "support/geospot_fixture.h"
#include "support/temp_dir.h"

// The module's export, linked into each test program that uses these helpers.
extern "C" KaFileAnalyzer* newKaFileAnalyzer();

namespace kaspotrd::testing {

// An exception of the host's own, which the module must pass on unchanged.
struct HostError {
    int code;
};

class QuietStream : public KaFileStream {
public:
    // Reads the file at path now; a missing file gives an empty stream.
    explicit QuietStream(std::string path);

    std::int32_t open(KaWord mode) override;
    std::int32_t relayB() override { return 0; }
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t seek(std::int32_t offset, std::int32_t origin) override;
    void relayC() override {}
    KaWord relayA(KaWord first, KaWord /*second*/) override { return first; }
    std::uint32_t length() override;
    const char* pathName() override;

    // The operation ("open", "length", "pathName") that throws HostError{code}, and from which of its calls on.
    const char* throwingOperation = nullptr;
    int throwFromCall = 1;
    int code = 0;

private:
    void enter(const char* operation);

    std::string path_;
    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
    int calls_ = 0;  // calls of the throwing operation so far
};

// An image on disk with a stream over it, for an analyzer to identify, so that it and its reader hold a header
// path of their own.
struct IdentifiedImage {
    TempDir dir;
    QuietStream stream{writeImage(dir, "scene_with_a_long_enough_name", "NCOLS 2\nNROWS 1\n", {1, 2})};
};

// A new analyzer that has identified image and the reader it made, opened; the reader is null when a step
// fails. The caller ends both.
struct AnalyzerAndReader {
    KaFileAnalyzer* analyzer = nullptr;
    KaFileReader* reader = nullptr;
};
AnalyzerAndReader openReader(IdentifiedImage& image);

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_SUPPORT_QUIET_STREAM_H
