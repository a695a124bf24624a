// Running the kaspot executable as a user would.
#include "tests/host/kaspot_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kaspot::testing {

namespace {

// Everything written to an anonymous in-memory file, from its start; closes it.
std::string drain(int file) {
    // The writer used a duplicate of this descriptor, which shares one file offset, so the offset
    // stands at the end of the output. Without the seek to the start, the first read would return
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

}  // namespace

RunResult runKaspot(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
    // Memory files take output of either stream without a reader, whereas a full pipe would block
    // the child while the parent waits for it.
    int out = ::memfd_create("kaspot-stdout", 0);
    int err = ::memfd_create("kaspot-stderr", 0);
    pid_t child = ::fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            // An empty value removes the variable, so a test cannot pass one set to the empty
            // string. Variables the map does not name are inherited.
            if (value.empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(KASPOT_EXECUTABLE)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execv finds the end of the arguments by this null pointer. It returns only on failure,
        // and then _exit leaves with 127 without running the exit handlers copied from the test
        // process.
        argv.push_back(nullptr);
        ::execv(KASPOT_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    // The wait comes before the files are read, so both hold the child's complete output.
    int status = 0;
    ::waitpid(child, &status, 0);
    RunResult result;
    // A child ended by a signal gets 128 plus its number, as shells report it: signal 11 gives
    // 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = drain(out);
    result.err = drain(err);
    return result;
}

Bytes readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat status {};
    // lstat looks at the link itself, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> listDirectory(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    while (dir != nullptr) {
        dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    // readdir promises no order, and tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

void addEntries(const std::string& directory, const std::string& prefix, std::map<std::string, Bytes>& files) {
    for (const std::string& name : listDirectory(directory)) {
        std::string path = directory + "/" + name;
        struct stat status {};
        ::lstat(path.c_str(), &status);
        // A link is recorded by its target's text and not followed, so a link to a parent folder
        // cannot cause endless recursion.
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            ssize_t length = ::readlink(path.c_str(), target, sizeof target);
            std::string text = "-> " + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0);
            files[prefix + name] = Bytes(text.begin(), text.end());
        } else if (S_ISDIR(status.st_mode)) {
            // The lone slash stands for the directory itself, so an empty one still shows in the
            // snapshot.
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
    // The blue value wraps at 256: index 100 gives red 100, green 155 and blue 188, since 700 -
    // 512 = 188.
    return Rgb{static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(255 - index),
               static_cast<std::uint8_t>(index * 7)};
}

std::string tableText() {
    std::string text = "! test colours\n";
    for (int i = 0; i < 256; ++i) {
        Rgb c = tableColour(i);
        text += std::to_string(i) + " " + std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                std::to_string(c.blue) + "\n";
    }
    return text;
}

}  // namespace kaspot::testing
