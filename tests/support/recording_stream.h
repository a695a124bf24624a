// A host stream over a real file that records every call the module makes, and can be told to misbehave.
#ifndef KASPOTRD_TESTS_RECORDING_STREAM_H
#define KASPOTRD_TESTS_RECORDING_STREAM_H

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::testing {

struct StreamCall {
    std::string operation;
    std::vector<std::int64_t> arguments;
    std::int64_t answer = 0;
    bool operator==(const StreamCall& other) const {
        return operation == other.operation && arguments == other.arguments && answer == other.answer;
    }
};
std::ostream& operator<<(std::ostream& out, const StreamCall& call);

class RecordingStream : public KaFileStream {
public:
    explicit RecordingStream(std::string path) : path_(std::move(path)) {}

    std::int32_t open(KaWord mode) override;
    std::int32_t relayB() override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t seek(std::int32_t offset, std::int32_t origin) override;
    void relayC() override;
    KaWord relayA(KaWord first, KaWord second) override;
    std::uint32_t length() override;
    const char* pathName() override;

    // Every call, in order.
    std::vector<StreamCall> calls;
    // What open answers; reads fail until open answered nonzero.
    std::int32_t openAnswer = 1;
    // The most bytes one read delivers.
    std::optional<std::uint32_t> readLimit;
    // What length answers in place of the file's size.
    std::optional<std::uint32_t> lengthAnswer;
    // What relayB and relayA answer.
    std::int32_t relayBAnswer = 0;
    KaWord relayAAnswer = 0;
    // Runs before each call with the operation's name; may throw.
    std::function<void(const std::string&)> beforeCall;

    // The calls whose operation is name.
    std::vector<StreamCall> callsOf(const std::string& name) const;

private:
    void enter(const std::string& operation);

    std::string path_;
    std::vector<std::uint8_t> contents_;
    std::int64_t position_ = 0;
    bool opened_ = false;
};

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_RECORDING_STREAM_H
