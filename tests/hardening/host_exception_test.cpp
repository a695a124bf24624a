// Exceptions of the host's own kinds, thrown by its stream, pass through identify and open unchanged, and what
// the module had opened or allocated by then is released on the way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "front/geospot_analyzer.h"
#include "hardening/held_resources.h"
#include "support/allocation_faults.h"
#include "support/geospot_fixture.h"
#include "support/quiet_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

using testing::HostError;
using testing::QuietStream;

struct Case {
    const char* name;
    bool duringOpen;        // false: during identify
    const char* operation;  // the stream operation that throws
    int fromCall;
};

TEST(HostExceptions, PassThroughUnchangedAndLeaveNothingHeld) {
    const Case cases[] = {
        {"identify: pathName", false, "pathName", 1},
        {"identify: length, with the header loaded", false, "length", 1},
        {"open: the stream's own open", true, "open", 1},
        {"open: pathName for the .clr file, with the header loaded", true, "pathName", 1},
        {"open: pathName for the .pal file", true, "pathName", 2},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        std::string image = testing::writeImage(dir, "scene", "NCOLS 2\nNROWS 1\n", {1, 2});
        QuietStream stream(image);
        testing::HeldResources before = testing::heldResources();
        {
            GeoSpotAnalyzer analyzer;
            std::unique_ptr<KaFileReader, KaReleaser> reader;
            if (c.duringOpen) {
                ASSERT_EQ(analyzer.identify(&stream, nullptr), kaRecognised) << c.name;
                reader.reset(analyzer.createReader(&stream));
            }
            stream.throwingOperation = c.operation;
            stream.throwFromCall = c.fromCall;
            stream.code = 41;
            try {
                if (c.duringOpen) {
                    reader->open(0);
                } else {
                    analyzer.identify(&stream, nullptr);
                }
                ADD_FAILURE() << c.name << ": nothing was thrown";
            } catch (const HostError& error) {
                EXPECT_EQ(error.code, 41) << c.name;
            }
            stream.throwingOperation = nullptr;
        }
        EXPECT_EQ(testing::heldResources(), before) << c.name;
    }
}

// A stream whose length runs out of memory: memory exhaustion inside the header check answers 0.
TEST(HostExceptions, MemoryExhaustionFromTheStreamLengthAnswersZero) {
    struct ExhaustedStream final : QuietStream {
        using QuietStream::QuietStream;
        std::uint32_t length() override { throw std::bad_alloc(); }
    };
    testing::TempDir dir;
    ExhaustedStream stream(testing::writeImage(dir, "scene", "NCOLS 2\nNROWS 1\n", {1, 2}));
    testing::HeldResources before = testing::heldResources();
    {
        GeoSpotAnalyzer analyzer;
        EXPECT_EQ(analyzer.identify(&stream, nullptr), kaNotRecognised);
    }
    EXPECT_EQ(testing::heldResources(), before);
}

}  // namespace
}  // namespace kaspotrd
