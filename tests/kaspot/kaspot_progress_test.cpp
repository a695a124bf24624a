// kaspot's progress: one line on a terminal that fits its width as it is now, redrawn in place and cleared at
// the end, drawn only for large work; or JSON objects for a pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#endif

#include "kaspot/support/json_value.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// An image of width × height zero bytes, made sparse: large without the time of writing it.
std::string zeroImage(const TempDir& dir, const std::string& name, std::uint32_t width, std::uint32_t height) {
    dir.write(name + ".hdr", "NCOLS " + std::to_string(width) + "\nNROWS " + std::to_string(height) + "\n");
    std::string image = dir.write(name + ".bil", "");
    std::filesystem::resize_file(image, std::uintmax_t(width) * height);
    return image;
}

// 4096 × 4096 one-byte pixels: 16 MiB, the size from which the line is drawn.
std::string largeImage(const TempDir& dir) { return zeroImage(dir, "large", 4096, 4096); }

TEST(Progress, NotDrawnWhenStandardErrorIsNoTerminal) {
    TempDir dir;
    RunResult run = runKaspot({"convert", largeImage(dir), dir.path("large.pgm")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
}

// The JSON objects among the lines of text, each parsed; a line that starts as an object and does not parse
// fails the test.
std::vector<JsonValue> jsonObjects(const std::string& text) {
    std::vector<JsonValue> objects;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == '{') {
            std::optional<JsonValue> object = parseJson(line);
            EXPECT_TRUE(object.has_value()) << "not JSON: " << line;
            if (object) {
                objects.push_back(*object);
            }
        }
        start = end + 1;
    }
    return objects;
}

// A run that ends within a second gives the object of its first report and the one at its end.
TEST(Progress, JsonForOneImageAtItsStartAndItsEnd) {
    TempDir dir;
    dir.write("small.hdr", "NCOLS 64\nNROWS 64\n");
    std::string image = dir.write("small.bil", Bytes(64 * 64, 3));
    RunResult run = runKaspot({"convert", "--progress=json", image, dir.path("small.pgm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<JsonValue> objects = jsonObjects(run.err);
    ASSERT_EQ(objects.size(), 2u) << run.err;
    EXPECT_FALSE(objects[0]["finished"].boolean);
    EXPECT_EQ(objects[0]["imagesDone"].number, 0);
    const JsonValue& last = objects[1];
    EXPECT_TRUE(last["finished"].boolean);
    EXPECT_EQ(last["bytesDone"].number, 64 * 64);
    EXPECT_EQ(last["bytesTotal"].number, 64 * 64);
    EXPECT_EQ(last["imagesDone"].number, 1);
    EXPECT_EQ(last["imagesTotal"].number, 1);
    EXPECT_EQ(last["failures"].number, 0);
    EXPECT_EQ(last["current"].string, image);
    EXPECT_EQ(last["secondsLeft"].kind, JsonValue::Kind::null) << "nothing is left to tell";
}

// A Windows console cannot be handed to a child the way a pseudo-terminal can, nor read back from: the tests
// of the drawn line are POSIX ones.
#if !defined(_WIN32)

// What is done to kaspot while it is stopped after a turn.
struct Between {
    unsigned short columns = 0;  // the terminal resized to them (SIGWINCH sent); 0: left as it is
    bool interrupt = false;      // SIGINT sent
};

struct TurnsRun {
    int status = 0;                                     // as waitpid answers it
    std::string errors;                                 // all kaspot wrote to standard error
    std::map<std::size_t, unsigned short> columnsFrom;  // the width in force from each offset in errors on
};

void setColumns(int terminal, unsigned short columns) {
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = columns;
    ::ioctl(terminal, TIOCSWINSZ, &size);
}

// Appends what descriptor holds now, not waiting for more.
void drain(int descriptor, std::string& into) {
    char chunk[4096];
    for (ssize_t got; (got = ::read(descriptor, chunk, sizeof chunk)) > 0;) {
        into.append(chunk, static_cast<std::size_t>(got));
    }
}

// Runs kaspot with standard error on a pseudo-terminal of columns columns (or on a pipe when columns is 0).
// Once it has shown something, it runs in turns: a few milliseconds running, then stopped for pause, so that a
// conversion of a fraction of a second spans a redraw a turn. Between turns what it drew is read, and the
// terminal may be resized or kaspot interrupted (between, by turn); after the turns it runs to its end.
TurnsRun runInTurns(const std::vector<std::string>& arguments, unsigned short columns,
                    const std::map<int, Between>& between = {}, int turns = 8,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(220)) {
    TurnsRun run;
    int reading = -1;
    int writing = -1;
    if (columns > 0) {
        winsize size = {};
        size.ws_row = 24;
        size.ws_col = columns;
        if (::openpty(&reading, &writing, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return run;
        }
    } else {
        int ends[2];
        if (::pipe(ends) != 0) {
            ADD_FAILURE() << "no pipe";
            return run;
        }
        reading = ends[0];
        writing = ends[1];
    }
    run.columnsFrom[0] = columns;
    pid_t child = startKaspot(arguments, [&] {
        ::close(reading);
        ::dup2(writing, 2);
        ::close(writing);
    });
    ::close(writing);
    ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) | O_NONBLOCK);
    bool ended = false;
    while (run.errors.empty() && !ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        drain(reading, run.errors);
        ended = ::waitpid(child, &run.status, WNOHANG) == child;
    }
    for (int turn = 0; turn < turns && !ended; ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(child, SIGSTOP);
        ::waitpid(child, &run.status, WUNTRACED);
        ended = !WIFSTOPPED(run.status);
        drain(reading, run.errors);
        auto next = between.find(turn);
        if (!ended && next != between.end()) {
            if (next->second.columns > 0) {
                setColumns(reading, next->second.columns);
                run.columnsFrom[run.errors.size()] = next->second.columns;
                ::kill(child, SIGWINCH);
            }
            if (next->second.interrupt) {
                ::kill(child, SIGINT);
            }
        }
        std::this_thread::sleep_for(pause);
        ::kill(child, SIGCONT);
    }
    ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(reading, chunk, sizeof chunk);
        if (got > 0) {
            run.errors.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // end of the pipe, or EIO once the child has closed its side of the terminal
        }
    }
    ::close(reading);
    if (!ended) {
        ::waitpid(child, &run.status, 0);
    }
    return run;
}

int exitCodeOf(const TurnsRun& run) {
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : WIFSIGNALED(run.status) ? 128 + WTERMSIG(run.status) : -1;
}

struct DrawnLine {
    std::string text;    // escape sequences removed
    std::size_t offset;  // where it starts in what was written
};

// The progress lines drawn: each from a return to the start of the line to the clearing of the rest of it
// (ESC [ K), other escape sequences removed. Messages, which end with a line feed, are not among them.
std::vector<DrawnLine> drawnLines(const std::string& errors) {
    std::vector<DrawnLine> lines;
    DrawnLine line{"", 0};
    for (std::size_t at = 0; at < errors.size(); ++at) {
        char byte = errors[at];
        if (byte == '\r' || byte == '\n') {
            line = DrawnLine{"", at + 1};
        } else if (byte == '\x1b' && at + 1 < errors.size() && errors[at + 1] == '[') {
            at += 2;
            while (at < errors.size() && !(errors[at] >= 0x40 && errors[at] <= 0x7e)) {
                ++at;
            }
            if (at < errors.size() && errors[at] == 'K' && !line.text.empty()) {
                lines.push_back(line);
            }
        } else {
            line.text += byte;
        }
    }
    return lines;
}

// Every line is shorter than the width in force where it starts; the first line after a resize may still have
// the width before, when kaspot was stopped between making it and writing it.
void expectLinesFit(const TurnsRun& run) {
    std::vector<DrawnLine> lines = drawnLines(run.errors);
    std::size_t lastResize = 0;
    for (const DrawnLine& line : lines) {
        auto from = std::prev(run.columnsFrom.upper_bound(line.offset));
        std::size_t columns = from->second;
        if (from != run.columnsFrom.begin() && from->first != lastResize) {
            lastResize = from->first;
            columns = std::max<std::size_t>(columns, std::prev(from)->second);
        }
        EXPECT_LT(line.text.size(), columns) << "'" << line.text << "' drawn in " << from->second << " columns";
    }
}

bool anyLineHolds(const std::vector<DrawnLine>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const DrawnLine& line) {
        return line.text.find(part) != std::string::npos;
    });
}

constexpr char cleared[] = "\r\x1b[K";

bool endsCleared(const std::string& errors) {
    return errors.size() >= sizeof cleared - 1 &&
           errors.compare(errors.size() - (sizeof cleared - 1), sizeof cleared - 1, cleared) == 0;
}

// 64 MiB, under a name longer than 40 columns hold.
std::string longNamedImage(const TempDir& dir) {
    return zeroImage(dir, "a-scene-of-the-northern-valleys-by-night", 8192, 8192);
}

// In 40 columns the name is cut at its start and the line keeps to the width; in 120 the name is whole. Each
// turn redraws the line in place, and the end clears it.
TEST(Progress, OneImageFitsTheTerminalAndIsClearedAtTheEnd) {
    TempDir dir;
    std::string image = longNamedImage(dir);
    for (unsigned short columns : {40, 120}) {
        TurnsRun run = runInTurns({"convert", image, dir.path("out.pgm")}, columns);
        std::string what = std::to_string(columns) + " columns";
        EXPECT_EQ(exitCodeOf(run), 0) << what << ": " << run.errors;
        std::vector<DrawnLine> lines = drawnLines(run.errors);
        EXPECT_GE(lines.size(), 4u) << what << ": " << run.errors;
        expectLinesFit(run);
        EXPECT_TRUE(anyLineHolds(lines, "%")) << what << ": " << run.errors;
        EXPECT_TRUE(endsCleared(run.errors)) << what << ": " << run.errors;
        EXPECT_EQ(run.errors.find('\n'), std::string::npos) << what << ": redrawn in place, never a new line";
        if (columns == 40) {
            EXPECT_TRUE(anyLineHolds(lines, "...")) << run.errors;
            EXPECT_TRUE(anyLineHolds(lines, "by-night.bil")) << run.errors;
        } else {
            EXPECT_TRUE(anyLineHolds(lines, image)) << run.errors;
            EXPECT_TRUE(anyLineHolds(lines, " MB/s")) << run.errors;
            EXPECT_TRUE(anyLineHolds(lines, " left")) << run.errors;
        }
    }
}

// A batch resized from 120 columns to 40 and back: every line fits the width of its moment; a failure is said
// on its own line above the progress and counted on it.
TEST(Progress, ABatchFollowsTheTerminalsWidth) {
    TempDir dir;
    for (const char* name : {"tiles/north", "tiles/south", "tiles/east", "tiles/west"}) {
        zeroImage(dir, name, 4096, 4096);
    }
    dir.write("tiles/broken.hdr", "NCOLS 4\nNROWS 4\n");
    dir.write("tiles/broken.bil", Bytes(15, 0));
    dir.write("out/.keep", "");
    TurnsRun run = runInTurns({"convert", "--to", "pgm", "--jobs", "1", dir.path("tiles"), dir.path("out")}, 120,
                              {{2, {40, false}}, {5, {120, false}}});
    EXPECT_EQ(exitCodeOf(run), 11) << run.errors;
    std::vector<DrawnLine> lines = drawnLines(run.errors);
    EXPECT_GE(lines.size(), 6u) << run.errors;
    expectLinesFit(run);
    EXPECT_TRUE(anyLineHolds(lines, "/5 images")) << run.errors;
    EXPECT_TRUE(anyLineHolds(lines, "1 failed")) << run.errors;
    EXPECT_NE(run.errors.find("kaspot: " + dir.path("tiles/broken.bil") + " is not recognised"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("4 converted, 1 not"), std::string::npos) << run.errors;
    std::string beforeSummary = run.errors.substr(0, run.errors.rfind("kaspot: 4 converted"));
    EXPECT_TRUE(endsCleared(beforeSummary)) << "the line is cleared before the closing line: " << run.errors;
}

// A warning said once the rows are written, while the line is drawn, stands on a line of its own: the line is
// cleared before it, and drawn again after it until the end clears it.
TEST(Progress, AWarningStandsOnALineOfItsOwn) {
    TempDir dir;
    std::string image = largeImage(dir);
    dir.write("large.blw", "30,5\n0\n0\n-30\n500015\n5200045\n");  // a comma GDAL may read otherwise: no place
    std::string output = dir.path("large.pgm");
    TurnsRun run = runInTurns({"convert", image, output}, 80, {}, 2);
    EXPECT_EQ(exitCodeOf(run), 0) << run.errors;
    std::size_t warning = run.errors.find("kaspot: warning: ");
    ASSERT_NE(warning, std::string::npos) << run.errors;
    std::string before = run.errors.substr(0, warning);
    EXPECT_FALSE(drawnLines(before).empty()) << "drawn before the warning: " << run.errors;
    EXPECT_TRUE(endsCleared(before)) << "cleared before the warning: " << run.errors;
    const std::string ending = output + " is written without a place";
    std::size_t end = run.errors.find(ending, warning);
    ASSERT_NE(end, std::string::npos) << run.errors;
    std::string after = run.errors.substr(end + ending.size());
    EXPECT_TRUE(after.rfind("\n", 0) == 0 || after.rfind("\r\n", 0) == 0) << "ends its line: " << run.errors;
    EXPECT_TRUE(endsCleared(run.errors)) << run.errors;
}

// Interrupted while it draws: ended by the signal (130 in a shell), the line cleared, no output left, not even a
// temporary.
TEST(Progress, AnInterruptClearsTheLineAndLeavesNoOutput) {
    TempDir dir;
    std::string image = longNamedImage(dir);
    dir.write("out/.keep", "");
    TurnsRun run = runInTurns({"convert", image, dir.path("out/scene.pgm")}, 80, {{3, {0, true}}});
    EXPECT_EQ(exitCodeOf(run), 130) << run.errors;
    EXPECT_GE(drawnLines(run.errors).size(), 2u) << "interrupted while drawing: " << run.errors;
    EXPECT_TRUE(endsCleared(run.errors)) << run.errors;
    EXPECT_EQ(listDirectory(dir.path("out")), std::vector<std::string>{".keep"});
}

// Through a pipe, one object a second and one at the end, each parsed, counting up to the whole batch.
TEST(Progress, JsonForABatchEachSecond) {
    TempDir dir;
    zeroImage(dir, "tiles/north", 8192, 4096);
    zeroImage(dir, "tiles/south", 8192, 4096);
    dir.write("out/.keep", "");
    TurnsRun run = runInTurns({"convert", "--progress=json", "--to", "pgm", dir.path("tiles"), dir.path("out")}, 0, {},
                              3, std::chrono::milliseconds(1050));
    EXPECT_EQ(exitCodeOf(run), 0) << run.errors;
    std::vector<JsonValue> objects = jsonObjects(run.errors);
    ASSERT_GE(objects.size(), 4u) << run.errors;
    for (std::size_t at = 1; at < objects.size(); ++at) {
        EXPECT_GE(objects[at]["bytesDone"].number, objects[at - 1]["bytesDone"].number) << run.errors;
        EXPECT_EQ(objects[at]["finished"].boolean, at + 1 == objects.size()) << run.errors;
    }
    const JsonValue& last = objects.back();
    EXPECT_EQ(last["bytesDone"].number, 2 * 8192.0 * 4096);
    EXPECT_EQ(last["bytesTotal"].number, 2 * 8192.0 * 4096);
    EXPECT_EQ(last["imagesDone"].number, 2);
    EXPECT_EQ(last["imagesTotal"].number, 2);
    EXPECT_EQ(last["failures"].number, 0);
    EXPECT_GT(last["bytesPerSecond"].number, 0);
    EXPECT_EQ(last["current"].kind, JsonValue::Kind::string);
    EXPECT_EQ(run.errors.find("\r"), std::string::npos) << "no line drawing through a pipe";
}

TEST(Progress, NotDrawnWhenTurnedOff) {
    TempDir dir;
    TurnsRun run = runInTurns({"convert", "--no-progress", largeImage(dir), dir.path("large.pgm")}, 80, {}, 2);
    EXPECT_EQ(exitCodeOf(run), 0);
    EXPECT_EQ(run.errors, "");
}

TEST(Progress, NotDrawnForASmallImage) {
    TempDir dir;
    TurnsRun run = runInTurns({"convert", zeroImage(dir, "small", 2048, 2048), dir.path("small.pgm")}, 80, {}, 2);
    EXPECT_EQ(exitCodeOf(run), 0);
    EXPECT_EQ(run.errors, "");
}

#endif

}  // namespace
}  // namespace kaspot::testing
