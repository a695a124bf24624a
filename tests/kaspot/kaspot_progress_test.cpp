// kaspot's progress bar: drawn on standard error only when it is a terminal and the image is large.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

#if defined(_WIN32)

// A console cannot be handed to a child the way a pseudo-terminal can, nor read back from.
#define SKIP_WITHOUT_PSEUDO_TERMINAL() GTEST_SKIP() << "Windows has no pseudo-terminal to read a console child from"

struct TerminalRun {
    int exitCode = -1;
    std::string terminal;
};

// Never reached: every test that would use it is skipped first.
TerminalRun runOnTerminal(const std::vector<std::string>&) {
    ADD_FAILURE() << "no pseudo-terminal on Windows";
    return {};
}

#else

#define SKIP_WITHOUT_PSEUDO_TERMINAL() static_cast<void>(0)

struct TerminalRun {
    int exitCode = -1;
    std::string terminal;  // what kaspot wrote to its standard error, a terminal
};

// Runs kaspot with standard error on a pseudo-terminal; convert writes nothing to standard output.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments) {
    int master = -1;
    int slave = -1;
    TerminalRun result;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    pid_t child = startKaspot(arguments, [&] {
        ::close(master);
        ::dup2(slave, 2);
        ::close(slave);
    });
    ::close(slave);
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got > 0) {
            result.terminal.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#endif

// 4096 × 4096 one-byte pixels: 16 MiB, the size from which the bar is drawn.
std::string largeImage(const TempDir& dir) {
    dir.write("large.hdr", "NCOLS 4096\nNROWS 4096\n");
    return dir.write("large.bil", Bytes(4096u * 4096u, 9));
}

TEST(Progress, DrawnOnATerminalForALargeImage) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    TempDir dir;
    TerminalRun run = runOnTerminal({"convert", largeImage(dir), dir.path("large.pgm")});
    EXPECT_EQ(run.exitCode, 0) << run.terminal;
    EXPECT_NE(run.terminal.find("\rconverting ["), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("] 100%"), std::string::npos) << run.terminal;
}

TEST(Progress, NotDrawnWhenTurnedOff) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    TempDir dir;
    TerminalRun run = runOnTerminal({"convert", "--no-progress", largeImage(dir), dir.path("large.pgm")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.terminal, "");
}

TEST(Progress, NotDrawnForASmallImage) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    TempDir dir;
    dir.write("small.hdr", "NCOLS 64\nNROWS 64\n");
    TerminalRun run = runOnTerminal({"convert", dir.write("small.bil", Bytes(64 * 64, 3)), dir.path("small.pgm")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.terminal, "");
}

// One line for the batch: its files and bytes, reaching all of them.
TEST(Progress, OneLineForABatch) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    TempDir dir;
    for (const char* name : {"north", "south"}) {
        dir.write(std::string("tiles/") + name + ".hdr", "NCOLS 4096\nNROWS 2048\n");
        dir.write(std::string("tiles/") + name + ".bil", Bytes(4096u * 2048u, 5));
    }
    dir.write("out/placeholder", "");
    TerminalRun run = runOnTerminal({"convert", "--to", "pgm", dir.path("tiles"), dir.path("out")});
    EXPECT_EQ(run.exitCode, 0) << run.terminal;
    EXPECT_NE(run.terminal.find("\rconverting 0/2 files, "), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("\rconverting 2/2 files, 16.0 MiB of 16.0 MiB ["), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("] 100%"), std::string::npos) << run.terminal;
    EXPECT_EQ(run.terminal.find("\rconverting ["), std::string::npos) << "no bar of its own for each image";
}

TEST(Progress, NotDrawnWhenStandardErrorIsNoTerminal) {
    TempDir dir;
    RunResult run = runKaspot({"convert", largeImage(dir), dir.path("large.pgm")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kaspot::testing
