// Running the kaspot executable as a user would, and writing the small images it is run on.
#ifndef KASPOT_TESTS_KASPOT_RUNNER_H
#define KASPOT_TESTS_KASPOT_RUNNER_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kaspot::testing {

using Bytes = std::vector<std::uint8_t>;

struct RunResult {
    int exitCode = -1;
    std::string out;  // as text: a Windows line end (CR LF) read back as LF
    std::string err;
    std::string outBytes;  // standard output byte for byte, for binary output
};

// Runs kaspot with arguments; environment entries are set (an empty value unsets the variable).
RunResult runKaspot(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment = {});

// Checks a failed run: the exit code, and one line on standard error starting "kaspot: " that holds message.
void expectOneLineFailure(const RunResult& run, int exitCode, const std::string& message);

#if !defined(_WIN32)
// Starts kaspot with arguments and answers its process id without waiting for it; in the child, inChild runs
// first (standard streams, signals, limits).
int startKaspot(const std::vector<std::string>& arguments, const std::function<void()>& inChild = {});
// Runs kaspot as startKaspot does, its standard error read through a pipe, and answers its exit code (128 + the
// signal for a killed run) with what it said.
RunResult runKaspotReadingErrors(const std::vector<std::string>& arguments, const std::function<void()>& inChild);
// The bytes process has written so far into the largest file it holds open in directory, named or not
// (an output being written has no name where the system allows); -1 when it holds none there.
long long bytesOpenIn(int process, const std::string& directory);
#endif

// The path as the system completes it (on Windows: with the drive, every separator a backslash).
std::string fullPath(const std::string& path);
// The path kaspot gives to a file it finds in folder (it joins them with the system's separator).
std::string listedPath(const std::string& folder, const std::string& name);
// The path kaspot gives to the file name beside its own executable.
std::string besideKaspot(const std::string& name);

Bytes readBytes(const std::string& path);
bool exists(const std::string& path);
// Names in directory, sorted, "." and ".." left out.
std::vector<std::string> listDirectory(const std::string& directory);
// Every file under directory by its relative name, with its bytes; a symbolic link as "-> " and its target,
// a directory as "/" followed by its entries.
std::map<std::string, Bytes> snapshot(const std::string& directory);

// A colour table the test can compute itself: entry i is (i, 255 - i, i * 7 mod 256).
struct Rgb {
    std::uint8_t red, green, blue;
};
Rgb tableColour(int index);
std::string tableText();

}  // namespace kaspot::testing

#endif  // KASPOT_TESTS_KASPOT_RUNNER_H
