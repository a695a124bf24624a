// A recording host stream over a real file.
#include "support/recording_stream.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <ostream>
#include <system_error>

namespace kaspotrd::testing {

// Plays the host's stream over a real file and logs each completed call with its arguments and
// answer, so that tests can check what the module asked for and in which order. Each operation
// runs enter first, then does its work under the answers and limits the test has set, and appends
// to calls last. The file's content is loaded by open, and read and seek share one position in it.
// The operator here prints a logged call for test messages.
std::ostream& operator<<(std::ostream& out, const StreamCall& call) {
    out << call.operation << "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        // The separator goes before every argument but the first, giving "seek(128, 0) -> 1", or
        // "relayB() -> 0" without arguments.
        out << (i == 0 ? "" : ", ") << call.arguments[i];
    }
    return out << ") -> " << call.answer;
}

void RecordingStream::enter(const std::string& operation) {
    // Calling an empty std::function would throw, hence the test. When the hook itself throws, the
    // operation is abandoned before it changes the position or is logged.
    if (beforeCall) {
        beforeCall(operation);
    }
}

std::int32_t RecordingStream::open(KaWord mode) {
    enter("open");
    // With an answer of 0 nothing is loaded or reset, so content from an earlier successful open
    // stays readable.
    if (openAnswer != 0) {
        std::ifstream file(systemPath(path_), std::ios::binary);
        // The whole file is taken now; later changes on disk show in read only after another open,
        // while length asks the file system each time.
        contents_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        position_ = 0;
        opened_ = true;
    }
    calls.push_back({"open", {static_cast<std::int64_t>(mode)}, openAnswer});
    return openAnswer;
}

std::int32_t RecordingStream::relayB() {
    enter("relayB");
    calls.push_back({"relayB", {}, relayBAnswer});
    return relayBAnswer;
}

std::uint32_t RecordingStream::read(void* buffer, std::uint32_t count) {
    enter("read");
    std::uint32_t delivered = 0;
    if (opened_ && position_ >= 0 && position_ < static_cast<std::int64_t>(contents_.size())) {
        std::uint64_t available = contents_.size() - static_cast<std::uint64_t>(position_);
        delivered = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
        // The limit applies after the end of the data: with 10 bytes left, a count of 8 and a
        // limit of 3, the call delivers 3 and moves the position by 3.
        if (readLimit) {
            delivered = std::min(delivered, *readLimit);
        }
        std::memcpy(buffer, contents_.data() + position_, delivered);
        position_ += delivered;
    }
    // Logs the count asked for, not the one delivered, which is the answer; a short read shows as
    // a difference between the two.
    calls.push_back({"read", {count}, delivered});
    return delivered;
}

std::int32_t RecordingStream::seek(std::int32_t offset, std::int32_t origin) {
    enter("seek");
    std::int64_t target = origin == 0 ? offset : position_ + offset;
    std::int32_t answer = target >= 0 ? 1 : 0;
    // Only negative targets are refused, with the position kept. A target beyond the end is
    // accepted, and the next read delivers 0.
    if (answer != 0) {
        position_ = target;
    }
    calls.push_back({"seek", {offset, origin}, answer});
    return answer;
}

void RecordingStream::relayC() {
    enter("relayC");
    calls.push_back({"relayC", {}, 0});
}

KaWord RecordingStream::relayA(KaWord first, KaWord second) {
    enter("relayA");
    calls.push_back({"relayA",
                     {static_cast<std::int64_t>(first), static_cast<std::int64_t>(second)},
                     static_cast<std::int64_t>(relayAAnswer)});
    return relayAAnswer;
}

std::uint32_t RecordingStream::length() {
    enter("length");
    std::uint32_t answer = 0;
    if (lengthAnswer) {
        answer = *lengthAnswer;
    } else {
        std::error_code error;
        // The overload with an error code does not throw for a missing file, which then answers 0.
        std::uintmax_t size = std::filesystem::file_size(systemPath(path_), error);
        answer = error ? 0 : static_cast<std::uint32_t>(size);
    }
    calls.push_back({"length", {}, answer});
    return answer;
}

const char* RecordingStream::pathName() {
    enter("pathName");
    // The answer field holds integers only, so 0 stands in the log in place of the returned text.
    calls.push_back({"pathName", {}, 0});
    return path_.c_str();
}

std::vector<StreamCall> RecordingStream::callsOf(const std::string& name) const {
    std::vector<StreamCall> matching;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(matching), [&](const StreamCall& call) {
        return call.operation == name;
    });
    return matching;
}

}  // namespace kaspotrd::testing
