// Running the kaspot executable as a user would.
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <optional>
#include <thread>
#else
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <system_error>

namespace kaspot::testing {

namespace {

#if defined(_WIN32)

// One argument as the C runtime's command line parser reads it back: quoted, with the backslashes before a
// quote doubled.
std::string commandLineArgument(const std::string& argument) {
    std::string text = "\"";
    // Backslashes are held back until the next character shows whether they stand before a quote.
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote they are doubled and one more escapes the quote itself: one backslash and
        // a quote become three backslashes and a quote. Before any other character they are
        // written as they came.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // Trailing backslashes meet the closing quote added below, so they are doubled too; otherwise
    // a folder argument ending in one would escape that quote and run on into the next argument.
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

// Everything written into the pipe until its last writer closes it. Closes the pipe.
std::string drain(HANDLE pipe) {
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    // Once every writing handle is closed and the pipe is empty, ReadFile fails, and that ends the
    // loop.
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
        bytes.append(chunk, got);
    }
    CloseHandle(pipe);
    return bytes;
}

// Output read as text: the C runtime writes each line break as CR LF, and text mode gives it back as LF.
std::string asText(const std::string& text) {
    std::string lines;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only a CR directly before an LF is dropped; a lone CR, or one at the very end, is kept.
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n') {
            lines += text[at];
        }
    }
    return lines;
}

// A pipe whose writing end the child inherits.
bool makeOutputPipe(HANDLE& reading, HANDLE& writing) {
    // TRUE makes both ends inheritable, so the reading end is taken out again below and the child
    // gets the writing end alone.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreatePipe(&reading, &writing, &inherited, 0) != 0 && SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
}

std::optional<std::string> environmentValue(const std::string& name) {
    DWORD needed = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (needed == 0) {
        return std::nullopt;
    }
    std::string value(needed, '\0');
    // The first call counts the closing null, the second does not, so this resize cuts the null
    // off the value.
    value.resize(GetEnvironmentVariableA(name.c_str(), value.data(), needed));
    return value;
}

// The child inherits this process's environment, which is changed for the run and restored after it.
class EnvironmentForChild {
public:
    explicit EnvironmentForChild(const std::map<std::string, std::string>& environment) {
        for (const auto& [name, value] : environment) {
            // The old value must be read before the next line overwrites it. Names in the map are
            // unique, so what is saved is the value from before the run.
            saved_[name] = environmentValue(name);
            SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
        }
    }
    ~EnvironmentForChild() {
        for (const auto& [name, value] : saved_) {
            // A variable that was not set before is removed again rather than left empty.
            SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
        }
    }
    EnvironmentForChild(const EnvironmentForChild&) = delete;
    EnvironmentForChild& operator=(const EnvironmentForChild&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

#else

// Everything written to an anonymous in-memory file, from its start; closes it.
std::string drain(int file) {
    // The child wrote through duplicates of this descriptor, which share one file offset, so the
    // offset stands at the end of the output. Without the rewind the first read would find
    // nothing.
    std::string text;
    char chunk[4096];
    ::lseek(file, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(file, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(file);
    return text;
}

#endif

}  // namespace

#if defined(_WIN32)

std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // Zero means failure, and a length that does not fit is the size needed rather than the size
    // written; in both cases the path comes back unchanged.
    return length == 0 || length >= sizeof buffer ? path : std::string(buffer, length);
}

std::string besideKaspot(const std::string& name) {
    // The completed path has a folder part even when the executable is given by a bare name, so
    // there is a separator to cut at.
    std::string executable = fullPath(KASPOT_EXECUTABLE);
    return executable.substr(0, executable.find_last_of("/\\")) + "\\" + name;
}

RunResult runKaspot(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
    RunResult result;
    HANDLE outReading = nullptr;
    HANDLE outWriting = nullptr;
    HANDLE errReading = nullptr;
    HANDLE errWriting = nullptr;
    if (!makeOutputPipe(outReading, outWriting) || !makeOutputPipe(errReading, errWriting)) {
        result.err = "no pipe for kaspot's output";
        return result;
    }
    std::string executable = fullPath(KASPOT_EXECUTABLE);
    // The child reads the first word of its command line as its own name, so the executable goes
    // before the arguments.
    std::string commandLine = commandLineArgument(executable);
    for (const std::string& argument : arguments) {
        commandLine += " " + commandLineArgument(argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWriting;
    startup.hStdError = errWriting;
    PROCESS_INFORMATION process{};
    bool started = false;
    {
        // The block keeps the change of this process's environment as short as possible: the child
        // takes its copy inside CreateProcessA, and the old values are back before any output is
        // read.
        EnvironmentForChild childEnvironment(environment);
        // The command line goes in through data() because the call takes a writable buffer. Handle
        // inheritance is on, or the child could not use the writing ends.
        started = CreateProcessA(executable.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process) != 0;
    }
    // The child holds its own copies: the pipes end when it does.
    CloseHandle(outWriting);
    CloseHandle(errWriting);
    if (!started) {
        CloseHandle(outReading);
        CloseHandle(errReading);
        result.err = "cannot start " + executable + ": Windows error " + std::to_string(GetLastError());
        return result;
    }
    // Standard error is drained beside standard output, so that neither pipe fills up and stops the child.
    std::thread errReader([&] {
        result.err = asText(drain(errReading));
    });
    result.outBytes = drain(outReading);
    result.out = asText(result.outBytes);
    // The join comes before result is returned, since the thread writes into result.err.
    errReader.join();
    // The pipes may end a little before the process does, and its exit code is final only after
    // this wait.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return result;
}

#else

std::string fullPath(const std::string& path) { return path; }

std::string besideKaspot(const std::string& name) {
    std::string executable = KASPOT_EXECUTABLE;
    return executable.substr(0, executable.rfind('/')) + "/" + name;
}

RunResult runKaspot(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
    // Files in memory take output of any usual size without a reader, so the child can be waited
    // for first and both streams read afterwards. With pipes, a full one would block the child and
    // the wait would not end.
    int out = ::memfd_create("kaspot-stdout", 0);
    int err = ::memfd_create("kaspot-stderr", 0);
    // The lambda runs in the forked child before kaspot replaces it, so the variables and the
    // redirected streams leave the test process untouched.
    pid_t child = startKaspot(arguments, [&] {
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        ::dup2(out, 1);
        ::dup2(err, 2);
    });
    int status = 0;
    ::waitpid(child, &status, 0);
    RunResult result;
    // A child killed by a signal has no exit code of its own: signal 9 is answered as 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = drain(out);
    // No line ends are translated on this side, so text and bytes are the same.
    result.outBytes = result.out;
    result.err = drain(err);
    return result;
}

#endif

std::string listedPath(const std::string& folder, const std::string& name) {
#if defined(_WIN32)
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

Bytes readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives no bytes, the same answer as an empty file.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    std::error_code error;
    // The link itself is looked at, so a symbolic link whose target is gone still exists. An error
    // counts as not existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::vector<std::string> listDirectory(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // The error code versions do not throw: a missing directory gives an empty list, and an error
    // midway ends the list there.
    for (std::filesystem::directory_iterator entry(kaspotrd::testing::systemPath(directory), error), end;
         !error && entry != end; entry.increment(error)) {
        names.push_back(kaspotrd::testing::systemName(entry->path().filename()));
    }
    // The system promises no order for directory entries.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Walks the tree depth first into one flat map. prefix is the path relative to the starting
// directory, so file b in folder a is stored as "a/b".
void addEntries(const std::string& directory, const std::string& prefix, std::map<std::string, Bytes>& files) {
    for (const std::string& name : listDirectory(directory)) {
        std::string path = directory + "/" + name;
        std::error_code error;
        // The status of the entry itself, not of a link's target; with the target's status a link
        // to a folder would be walked into, and one pointing upwards would never end.
        std::filesystem::file_status status =
            std::filesystem::symlink_status(kaspotrd::testing::systemPath(path), error);
        if (std::filesystem::is_symlink(status)) {
            std::string text = "-> " + std::filesystem::read_symlink(path, error).string();
            files[prefix + name] = Bytes(text.begin(), text.end());
        } else if (std::filesystem::is_directory(status)) {
            // The folder has an entry of its own, so that an empty one appearing or vanishing also
            // changes the snapshot.
            files[prefix + name] = Bytes{'/'};
            addEntries(path, prefix + name + "/", files);
        } else {
            files[prefix + name] = readBytes(path);
        }
    }
}

}  // namespace

std::map<std::string, Bytes> snapshot(const std::string& directory) {
    std::map<std::string, Bytes> files;
    addEntries(directory, "", files);
    return files;
}

Rgb tableColour(int index) {
    // The cast keeps the low eight bits: entry 100 is (100, 155, 188), since 700 - 512 = 188.
    return Rgb{static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(255 - index),
               static_cast<std::uint8_t>(index * 7)};
}

std::string tableText() {
    std::string text = "! test colours\n";
    for (int i = 0; i < 256; ++i) {
        Rgb c = tableColour(i);
        // to_string prints the bytes as numbers, so entry 100 gives the line "100 100 155 188".
        text += std::to_string(i) + " " + std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                std::to_string(c.blue) + "\n";
    }
    return text;
}

void expectOneLineFailure(const RunResult& run, int exitCode, const std::string& message) {
    EXPECT_EQ(run.exitCode, exitCode) << run.err;
    // Searching backwards from position 0 can match only at the very start.
    EXPECT_EQ(run.err.rfind("kaspot: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << "have: " << run.err << "want a part: " << message;
    // Stops here on empty output: size() - 1 would wrap round to npos, which is also what find
    // answers, and the check below would pass.
    ASSERT_FALSE(run.err.empty());
    // The first line break must be the last character, which rules out both a second line and an
    // unfinished one.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

#if !defined(_WIN32)
RunResult runKaspotReadingErrors(const std::vector<std::string>& arguments, const std::function<void()>& inChild) {
    RunResult result;
    int errors[2];
    if (::pipe(errors) != 0) {
        ADD_FAILURE() << "no pipe";
        return result;
    }
    // inChild runs before standard error is redirected, so a redirection of descriptor 2 made
    // there is replaced by the pipe.
    pid_t child = startKaspot(arguments, [&] {
        if (inChild) {
            inChild();
        }
        ::dup2(errors[1], 2);
        ::close(errors[0]);
    });
    ::close(errors[1]);
    char chunk[512];
    // Read to the end before waiting, so a full pipe cannot hold the child up. The end comes only
    // because this process has closed its own writing end above.
    for (ssize_t got; (got = ::read(errors[0], chunk, sizeof chunk)) > 0;) {
        result.err.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(errors[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

int startKaspot(const std::vector<std::string>& arguments, const std::function<void()>& inChild) {
    pid_t child = ::fork();
    if (child == 0) {
        if (inChild) {
            inChild();
        }
        // argv holds pointers into arguments rather than copies; execv takes them as non-const but
        // does not change the strings.
        std::vector<char*> argv{const_cast<char*>(KASPOT_EXECUTABLE)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execv finds the end of the list by this null pointer. It returns only on failure, and
        // _exit then ends the child without running the test process's exit handlers or flushing
        // its copied buffers.
        argv.push_back(nullptr);
        ::execv(KASPOT_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    return child;
}

long long bytesOpenIn(int process, const std::string& directory) {
    // The links under /proc give resolved paths, so the directory must be resolved as well before
    // the two can be compared.
    std::string prefix = std::filesystem::canonical(directory).string() + "/";
    std::string descriptors = "/proc/" + std::to_string(process) + "/fd";
    long long largest = -1;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, ignored)) {
        std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ignored);
        // Comparing the parent leaves out files in subfolders. It also fits a file without a name,
        // whose link still shows the directory in front of a made-up name.
        std::filesystem::path parent = target.parent_path();
        // The process may close a descriptor between the listing and the reading of its link; such
        // an entry is skipped.
        if (ignored || parent.string() + "/" != prefix) {
            continue;
        }
        struct stat status = {};
        // stat goes through the /proc link to the open file itself, so it works where no name
        // leads to the file.
        if (::stat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            largest = std::max<long long>(largest, status.st_size);
        }
    }
    return largest;
}
#endif

}  // namespace kaspot::testing
