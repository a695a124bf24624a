// How kaspot puts its outputs in place: never over a file it did not decide to replace, nothing left behind by a
// killed run, and every write failure told with the system's cause.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/output_file.h"
#include "cli/exit_codes.h"
#include "kaspot/geospot_images.h"
#include "kaspot/kaspot_runner.h"
#include "support/temp_dir.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

void writeThrough(OutputFile& output, const std::string& contents) {
    ASSERT_EQ(std::fwrite(contents.data(), 1, contents.size(), output.file()), contents.size());
}

// A file that appears under the output's name after the output was begun, as another program's would while a
// batch runs: refused, it is kept and the failure says so as the batch's planning does; replacing, it is replaced.
TEST(OutputFile, AFileThatAppearsMeanwhileIsReplacedOnlyWhenAsked) {
    struct Case {
        os::Placing placing;
        bool replaced;
    };
    for (Case c : {Case{os::Placing::refuseExisting, false}, Case{os::Placing::replace, true}}) {
        TempDir dir;
        std::string target = dir.path("out.png");
        OutputFile output(target, c.placing);
        writeThrough(output, "kaspot's output");
        dir.write("out.png", "the user's file");
        std::string failure;
        try {
            output.commit();
        } catch (const HostError& error) {
            failure = error.what();
            EXPECT_EQ(error.code(), exitOutputFailed);
        }
        if (c.replaced) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(text(readBytes(target)), "kaspot's output");
        } else {
            EXPECT_EQ(failure, target + " exists already (--overwrite replaces it)");
            EXPECT_EQ(text(readBytes(target)), "the user's file");
        }
        EXPECT_EQ(listDirectory(dir.path("")), std::vector<std::string>{"out.png"}) << "nothing else left";
    }
}

TEST(OutputFile, RefusingPlacesAnOutputWhoseNameIsFree) {
    TempDir dir;
    {
        OutputFile output(dir.path("out.ppm"), os::Placing::refuseExisting);
        writeThrough(output, "P6");
        output.commit();
    }
    EXPECT_EQ(text(readBytes(dir.path("out.ppm"))), "P6");
    EXPECT_EQ(listDirectory(dir.path("")), std::vector<std::string>{"out.ppm"});
}

// The message a batch gives for an output found while planning, word for word.
TEST(OutputFile, ExistsAlreadyReadsAsThePlanningMessage) {
    TempDir dir;
    WrittenImage image = writeThreeBand(dir, "scene", 123);
    dir.write("out/scene.png", "the user's file");
    RunResult run = runKaspot({"convert", "--to", "png", image.path, dir.path("out")});
    EXPECT_EQ(run.exitCode, exitSomeFailed) << run.err;
    EXPECT_NE(run.err.find(existsAlreadyMessage(listedPath(dir.path("out"), "scene.png"))), std::string::npos)
        << "have: " << run.err;
    EXPECT_EQ(text(readBytes(dir.path("out/scene.png"))), "the user's file");
}

#if !defined(_WIN32)

// Killed while its workers compress (SIGKILL: no handler runs; SIGINT: kaspot's own ending), kaspot leaves no
// file: not the output, not a temporary.
TEST(Outputs, AKilledOrInterruptedConversionLeavesNothing) {
    TempDir dir;
    WrittenImage image = writeSmoothNoisy(dir, "large", 3, 4000, 2000);
    dir.write("out/.keep", "");
    for (int signal : {SIGKILL, SIGINT}) {
        for (const char* name : {"large.png", "large.tif"}) {
            std::string what = std::string(name) + (signal == SIGKILL ? ", killed" : ", interrupted");
            std::vector<std::string> before = listDirectory(dir.path("out"));
            pid_t child = startKaspot({"convert", "--threads", "4", "--best", image.path, dir.path("out/") + name});
            bool writing = false;
            for (int wait = 0; wait < 10000 && !writing; ++wait) {
                writing = bytesOpenIn(child, dir.path("out")) >= 8;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(writing) << what << ": kaspot never began its output";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": finished before the signal";
            EXPECT_EQ(listDirectory(dir.path("out")), before) << what;
        }
    }
}

void setChangeTime(const std::string& path, std::time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path << ": " << std::strerror(errno);
}

// A temporary of kaspot's naming that an earlier run left is removed by the next run that writes into the
// folder; one a running kaspot holds, one changed after the run began, and other names are kept.
TEST(Outputs, LeftOverTemporariesOfEarlierRunsAreRemoved) {
    TempDir dir;
    WrittenImage image = writeThreeBand(dir, "scene", 123);
    std::time_t hourAgo = std::time(nullptr) - 3600;
    std::time_t tomorrow = std::time(nullptr) + 86400;
    struct Planted {
        const char* name;
        std::time_t changed;
        bool held;
        bool kept;
    };
    const Planted planted[] = {
        {".old.png.kaspot-AbC123", hourAgo, false, false},  // a killed run's
        {"..kaspot-zzzzzz", hourAgo, false, false},         // a killed run's, for a name too long to keep
        {".held.png.kaspot-dEf456", hourAgo, true, true},   // a running kaspot's
        {".new.png.kaspot-gHi789", tomorrow, false, true},  // changed after this run began
        {".short.png.kaspot-abc", hourAgo, false, true},    // not kaspot's naming
        {"old.png.kaspot-AbC123", hourAgo, false, true},   {"old.png", hourAgo, false, true},
    };
    std::vector<int> holds;
    for (const Planted& file : planted) {
        std::string path = dir.write(std::string("out/") + file.name, "left");
        setChangeTime(path, file.changed);
        if (file.held) {
            int descriptor = ::open(path.c_str(), O_RDONLY);
            ASSERT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
            holds.push_back(descriptor);
        }
    }
    RunResult run = runKaspot({"convert", "--to", "png", image.path, dir.path("out")});
    for (int descriptor : holds) {
        ::close(descriptor);
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const Planted& file : planted) {
        EXPECT_EQ(exists(dir.path("out/") + file.name), file.kept)
            << file.name << (file.kept ? " was removed, wanted kept" : " was kept, wanted removed");
    }
    EXPECT_TRUE(exists(dir.path("out/scene.png")));
}

// Runs kaspot with its standard output on descriptor out, SIGPIPE ignored when asked; answers the exit code and
// standard error.
RunResult runWithOutput(const std::vector<std::string>& arguments, int out, bool ignorePipeSignal) {
    return runKaspotReadingErrors(arguments, [&] {
        if (ignorePipeSignal) {
            ::signal(SIGPIPE, SIG_IGN);  // kept across exec
        }
        ::dup2(out, 1);
    });
}

// A small file system of its own, unmounted at the end; empty when mounting is refused (not root, a container).
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& where, const char* options, unsigned long flags) : where_(where) {
        ::mkdir(where.c_str(), 0755);
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", flags, options) == 0;
        reason_ = mounted_ ? "" : std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }

private:
    std::string where_;
    bool mounted_ = false;
    std::string reason_;
};

struct Format {
    const char* extension;
    std::uint32_t bands;  // of the image converted (PGM holds one)
};
const Format everyFileFormat[] = {{"png", 3}, {"png", 1}, {"tif", 3}, {"tif", 1}, {"ppm", 3}, {"pgm", 1}};
const Format everyStreamFormat[] = {{"png", 3}, {"png", 1}, {"ppm", 3}, {"pgm", 1}};

// An image whose every output is far larger than the small file system: noisy, so that compression does not
// make it small.
std::string largerThanTheFileSystem(const TempDir& dir, std::uint32_t bands) {
    return writeSmoothNoisy(dir, "noisy" + std::to_string(bands), bands, 600, 400).path;
}

TEST(WriteFailures, AFullFileSystemIsSaidForEveryFormat) {
    TempDir dir;
    SmallFileSystem small(dir.path("full"), "size=64k", 0);
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << small.reason();
    }
    for (const Format& f : everyFileFormat) {
        std::string format = f.extension + std::to_string(f.bands);
        RunResult run =
            runKaspot({"convert", largerThanTheFileSystem(dir, f.bands), dir.path("full/out.") + f.extension});
        EXPECT_EQ(run.exitCode, exitOutputFailed) << format << ": " << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << format << ": have " << run.err;
        EXPECT_EQ(listDirectory(dir.path("full")), std::vector<std::string>{}) << format << ": left behind";
    }
}

// A TIFF whose pixels fit the file system and whose directory does not, or not quite: the file system fills up
// at every step of libtiff's writing in turn, the strips, the directory's tag data, its entries, and each
// failure names the system's reason, whatever libtiff says with it.
TEST(WriteFailures, ATiffThatFillsTheFileSystemAtAnyStepSaysWhy) {
    TempDir dir;
    SmallFileSystem small(dir.path("full"), "size=64k", 0);
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << small.reason();
    }
    int failed = 0;
    for (std::uint32_t width = 1000; width <= 1032; ++width) {
        std::string image = writeSmoothNoisy(dir, "grey" + std::to_string(width), 1, width, 64).path;
        RunResult run = runKaspot({"convert", "--uncompressed", image, dir.path("full/out.tif")});
        std::remove(dir.path("full/out.tif").c_str());
        if (run.exitCode == 0) {
            continue;  // it fitted
        }
        ++failed;
        EXPECT_EQ(run.exitCode, exitOutputFailed) << "width " << width << ": " << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << "width " << width << ": " << run.err;
        EXPECT_EQ(listDirectory(dir.path("full")), std::vector<std::string>{}) << "width " << width << ": left";
    }
    EXPECT_GT(failed, 0) << "every TIFF fitted: the file system is larger than the test thinks";
    EXPECT_LT(failed, 33) << "no TIFF fitted: the file system is smaller than the test thinks";
}

TEST(WriteFailures, AReadOnlyFileSystemIsSaid) {
    TempDir dir;
    WrittenImage image = writeThreeBand(dir, "scene", 123);
    SmallFileSystem readOnly(dir.path("ro"), "size=64k", MS_RDONLY);
    if (!readOnly.mounted()) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here: " << readOnly.reason();
    }
    RunResult run = runKaspot({"convert", image.path, dir.path("ro/out.png")});
    EXPECT_EQ(run.exitCode, exitOutputFailed) << run.err;
    EXPECT_NE(run.err.find("Read-only file system"), std::string::npos) << "have " << run.err;
}

// Standard output on a full device, and on a pipe nobody reads with SIGPIPE ignored.
TEST(WriteFailures, StandardOutputFailuresAreSaidForEveryFormat) {
    TempDir dir;
    for (const Format& f : everyStreamFormat) {
        std::string image = largerThanTheFileSystem(dir, f.bands);
        std::string format = f.extension + std::to_string(f.bands);
        int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0) << "/dev/full: " << std::strerror(errno);
        RunResult onFull = runWithOutput({"convert", "--to", f.extension, image, "-"}, full, false);
        ::close(full);
        EXPECT_EQ(onFull.exitCode, exitOutputFailed) << format << ": " << onFull.err;
        EXPECT_NE(onFull.err.find("No space left on device"), std::string::npos)
            << format << " to /dev/full: have " << onFull.err;

        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        RunResult onPipe = runWithOutput({"convert", "--to", f.extension, image, "-"}, ends[1], true);
        ::close(ends[1]);
        EXPECT_EQ(onPipe.exitCode, exitOutputFailed) << format << ": " << onPipe.err;
        EXPECT_NE(onPipe.err.find("Broken pipe"), std::string::npos)
            << format << " to a closed pipe: have " << onPipe.err;
    }
}

#endif

}  // namespace
}  // namespace kaspot::testing
