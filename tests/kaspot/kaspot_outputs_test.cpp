// How kaspot puts its outputs in place: never over a file it did not decide to replace, nothing left behind by a
// killed run, and every write failure told with the system's cause.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "batch/output_file.h"
#include "kaspot/support/geospot_images.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"
#include "system/exit_error.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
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
        } catch (const ExitError& error) {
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

void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path << ": " << std::strerror(errno);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size()) << path;
    EXPECT_EQ(std::fclose(file), 0) << path;
}

// A folder on a FUSE file system that makes no unnamed files (no O_TMPFILE), as network and FUSE file systems
// are: another folder seen through bindfs, unmounted at the end. Not mounted, with the reason, where FUSE or
// bindfs is not there or mounting is refused.
class FolderWithoutUnnamedFiles {
public:
    explicit FolderWithoutUnnamedFiles(const TempDir& dir) : source_(dir.path("seen")), where_(dir.path("fuse")) {
        ::mkdir(source_.c_str(), 0755);
        ::mkdir(where_.c_str(), 0755);
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            reason_ = std::string("/dev/fuse: ") + std::strerror(errno);
            return;
        }
        pid_t child = ::fork();
        if (child == 0) {
            ::execlp("bindfs", "bindfs", source_.c_str(), where_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        mounted_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!mounted_) {
            reason_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "bindfs is not installed" : "bindfs failed";
            return;
        }
        int unnamed = ::open(where_.c_str(), O_TMPFILE | O_RDWR, 0600);
        if (unnamed >= 0) {
            ::close(unnamed);
            reason_ = "this FUSE makes unnamed files";
        }
    }
    ~FolderWithoutUnnamedFiles() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    FolderWithoutUnnamedFiles(const FolderWithoutUnnamedFiles&) = delete;
    FolderWithoutUnnamedFiles& operator=(const FolderWithoutUnnamedFiles&) = delete;

    bool usable() const { return mounted_ && reason_.empty(); }
    const std::string& reason() const { return reason_; }
    std::string path(const std::string& name) const { return where_ + "/" + name; }

private:
    std::string source_;
    std::string where_;
    bool mounted_ = false;
    std::string reason_;
};

// The lines of kaspot's standard error that warn.
std::vector<std::string> warnings(const std::string& err) {
    std::vector<std::string> found;
    std::size_t start = 0;
    for (std::size_t end = err.find('\n'); end != std::string::npos; start = end + 1, end = err.find('\n', start)) {
        std::string line = err.substr(start, end - start);
        if (line.rfind("kaspot: warning: ", 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// Files of the user's whose names look like kaspot's temporaries, older than the run and held by no one: a name
// is no proof, so each is kept, in the batch form and the one-file form, and named in one warning line. One held
// open as a running kaspot holds its own, one changed after the run began (no earlier run's) and other names
// (not kaspot's) are kept without a word.
TEST(Outputs, UserFilesNamedLikeTemporariesAreKeptAndNamedInOneWarning) {
    TempDir dir;
    WrittenImage image = writeThreeBand(dir, "scene", 123);
    FolderWithoutUnnamedFiles fuse(dir);
    std::time_t hourAgo = std::time(nullptr) - 3600;
    std::time_t tomorrow = std::time(nullptr) + 86400;
    struct Planted {
        const char* name;
        std::time_t changed;
        bool held;
        bool named;  // in the warning
    };
    const Planted planted[] = {
        {".kaspot-backup", hourAgo, false, true},
        {".report.kaspot-v2.txt", hourAgo, false, true},
        {".relief.png.kaspot-abc123", hourAgo, false, true},
        {"..kaspot-zzzzzz", hourAgo, false, true},
        {".held.png.kaspot-dEf456", hourAgo, true, false},   // held open as a running kaspot holds its own
        {".new.png.kaspot-gHi789", tomorrow, false, false},  // changed after the run began: no left-over of before
        {".short.png.kaspot-abc", hourAgo, false, false},    // not of kaspot's naming
        {"old.png.kaspot-AbC123", hourAgo, false, false},
    };
    struct Form {
        const char* name;
        std::function<std::string(const std::string&)> folder;  // where to plant, from a folder's own name
        bool batch;
    };
    std::vector<Form> forms = {
        {"batch",
         [&](const std::string& name) {
             return dir.path(name);
         },
         true},
        {"one file",
         [&](const std::string& name) {
             return dir.path(name);
         },
         false},
    };
    if (fuse.usable()) {
        forms.push_back({"batch, FUSE",
                         [&](const std::string& name) {
                             return fuse.path(name);
                         },
                         true});
    }
    for (const Form& form : forms) {
        std::string out = form.folder(std::string(form.batch ? "batch" : "one"));
        ::mkdir(out.c_str(), 0755);
        std::vector<int> holds;
        for (const Planted& file : planted) {
            std::string path = out + "/" + file.name;
            writeFile(path, Bytes{'u', 's', 'e', 'r'});
            setChangeTime(path, file.changed);
            if (file.held) {
                int descriptor = ::open(path.c_str(), O_RDONLY);
                ASSERT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
                holds.push_back(descriptor);
            }
        }
        RunResult run = form.batch ? runKaspot({"convert", "--to", "png", image.path, out})
                                   : runKaspot({"convert", image.path, out + "/scene.png"});
        for (int descriptor : holds) {
            ::close(descriptor);
        }
        EXPECT_EQ(run.exitCode, 0) << form.name << ": " << run.err;
        EXPECT_TRUE(exists(out + "/scene.png")) << form.name;
        std::vector<std::string> warned = warnings(run.err);
        ASSERT_EQ(warned.size(), 1u) << form.name << ": " << run.err;
        for (const Planted& file : planted) {
            EXPECT_TRUE(exists(out + "/" + file.name)) << form.name << ": " << file.name << " was removed";
            bool named = warned[0].find(std::string(" ") + file.name) != std::string::npos;
            EXPECT_EQ(named, file.named) << form.name << ": " << file.name << " in " << warned[0];
        }
    }
}

// A killed run's temporary on a file system without unnamed files is marked as kaspot's when made: the next run
// that writes into the folder removes it, and keeps, with a warning, a copy of it the user made under a name of
// that shape (a copy carries no mark).
TEST(Outputs, AKilledRunsTemporaryIsRemovedByTheNextRunAndAUsersCopyKept) {
    TempDir dir;
    FolderWithoutUnnamedFiles fuse(dir);
    if (!fuse.usable()) {
        GTEST_SKIP() << "no folder without unnamed files: " << fuse.reason();
    }
    WrittenImage large = writeSmoothNoisy(dir, "large", 3, 4000, 2000);
    WrittenImage small = writeThreeBand(dir, "scene", 123);
    pid_t child = startKaspot({"convert", "--threads", "4", "--best", large.path, fuse.path("large.png")});
    bool writing = false;
    for (int wait = 0; wait < 10000 && !writing; ++wait) {
        writing = bytesOpenIn(child, fuse.path("")) >= 8;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(writing) << "kaspot never began its output";
    std::vector<std::string> left = listDirectory(fuse.path(""));
    ASSERT_EQ(left.size(), 1u) << "a killed run leaves its temporary here";
    std::string copy = ".copy.png.kaspot-qwerty";
    writeFile(fuse.path(copy), readBytes(fuse.path(left[0])));
    std::time_t hourAgo = std::time(nullptr) - 3600;
    setChangeTime(fuse.path(left[0]), hourAgo);
    setChangeTime(fuse.path(copy), hourAgo);

    RunResult run = runKaspot({"convert", small.path, fuse.path("scene.png")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(listDirectory(fuse.path("")), (std::vector<std::string>{copy, "scene.png"}));
    std::vector<std::string> warned = warnings(run.err);
    ASSERT_EQ(warned.size(), 1u) << run.err;
    EXPECT_NE(warned[0].find(copy), std::string::npos) << warned[0];
}

// The wait status of child once it has ended; -1, the child then killed, when it has not ended within limit.
int endedWithin(pid_t child, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
}

// Runs side by side writing into one folder without unnamed files, each starting while others put outputs in
// place: no run takes another's temporary for a left-over, not even in the moment it is renamed, so every
// output is placed.
TEST(Outputs, RunsSideBySideNeverRemoveEachOthersTemporaries) {
    TempDir dir;
    FolderWithoutUnnamedFiles fuse(dir);
    if (!fuse.usable()) {
        GTEST_SKIP() << "no folder without unnamed files: " << fuse.reason();
    }
    constexpr int runs = 12;
    std::vector<std::string> images;
    for (int image = 0; image < runs; ++image) {
        images.push_back(writeSmoothNoisy(dir, "image" + std::to_string(image), 3, 64, 64).path);
    }
    for (int round = 0; round < 40; ++round) {
        std::string out = fuse.path("out" + std::to_string(round));
        ::mkdir(out.c_str(), 0755);
        std::vector<pid_t> children;
        for (const std::string& image : images) {
            children.push_back(startKaspot({"convert", "--to", "png", image, out}));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        for (pid_t child : children) {
            int status = endedWithin(child, std::chrono::seconds(30));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": a run failed";
        }
        EXPECT_EQ(listDirectory(out).size(), images.size()) << "round " << round;
    }
}

// Interrupted at any moment of a batch on eight workers, on a file system without unnamed files, where every
// output is a named temporary until it is complete: once kaspot has ended, no temporary is left, whatever the
// workers were doing when the signal came.
TEST(Outputs, AnInterruptedBatchLeavesNoTemporaryWithoutUnnamedFiles) {
    TempDir dir;
    FolderWithoutUnnamedFiles fuse(dir);
    if (!fuse.usable()) {
        GTEST_SKIP() << "no folder without unnamed files: " << fuse.reason();
    }
    std::vector<std::string> arguments = {"convert", "--jobs", "8", "--to", "png", "--level", "1"};
    for (int image = 0; image < 32; ++image) {
        arguments.push_back(writeSmoothNoisy(dir, "image" + std::to_string(image), 3, 300, 200).path);
    }
    int interrupted = 0;
    for (int trial = 0; trial < 16; ++trial) {
        std::string out = fuse.path("out" + std::to_string(trial));
        ::mkdir(out.c_str(), 0755);
        arguments.push_back(out);
        pid_t child = startKaspot(arguments, [] {
            ::dup2(::open("/dev/null", O_WRONLY), 2);
        });
        arguments.pop_back();
        for (int wait = 0; wait < 10000 && bytesOpenIn(child, out) < 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(700 * trial));  // a later moment each trial
        int signal = trial % 2 == 0 ? SIGINT : SIGTERM;
        ::kill(child, signal);
        int status = endedWithin(child, std::chrono::seconds(30));
        ASSERT_NE(status, -1) << "trial " << trial << ": kaspot did not end after its signal";
        interrupted += WIFSIGNALED(status) && WTERMSIG(status) == signal ? 1 : 0;
        for (const std::string& name : listDirectory(out)) {
            EXPECT_NE(name[0], '.') << "trial " << trial << ": " << name << " left";
        }
    }
    EXPECT_GT(interrupted, 8) << "most trials ended before their signal: the images are too small";
}

// Runs kaspot with its standard output on descriptor out and SIGPIPE at its default, as a shell starts it;
// answers the exit code and standard error.
RunResult runWithOutput(const std::vector<std::string>& arguments, int out) {
    return runKaspotReadingErrors(arguments, [&] {
        ::signal(SIGPIPE, SIG_DFL);  // kept across exec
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

// Standard output on a full device, and on a pipe nobody reads: kaspot is not killed by SIGPIPE but ends as
// for any failed write.
TEST(WriteFailures, StandardOutputFailuresAreSaidForEveryFormat) {
    TempDir dir;
    for (const Format& f : everyStreamFormat) {
        std::string image = largerThanTheFileSystem(dir, f.bands);
        std::string format = f.extension + std::to_string(f.bands);
        int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0) << "/dev/full: " << std::strerror(errno);
        RunResult onFull = runWithOutput({"convert", "--to", f.extension, image, "-"}, full);
        ::close(full);
        EXPECT_EQ(onFull.exitCode, exitOutputFailed) << format << ": " << onFull.err;
        EXPECT_NE(onFull.err.find("No space left on device"), std::string::npos)
            << format << " to /dev/full: have " << onFull.err;

        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        RunResult onPipe = runWithOutput({"convert", "--to", f.extension, image, "-"}, ends[1]);
        ::close(ends[1]);
        EXPECT_EQ(onPipe.exitCode, exitOutputFailed) << format << ": " << onPipe.err;
        // The one line the manual names, whichever layer finds the pipe closed.
        EXPECT_EQ(onPipe.err, "kaspot: cannot write to standard output: Broken pipe\n")
            << format << " to a closed pipe";
    }
}

// info's and check's reports meet a failed write as convert's images do, the system's reason given.
TEST(WriteFailures, ReportsOnAFailedStandardOutputGiveTheReason) {
    TempDir dir;
    std::string image = writeOneBand(dir, "relief", {}).path;
    const std::vector<std::string> commands[] = {{"info", image},
                                                 {"info", "--json", "--module-details", image, image},
                                                 {"check", image},
                                                 {"check", "--json", image}};
    for (const std::vector<std::string>& command : commands) {
        std::string named = command[0] + (command[1] == "--json" ? " --json" : "");
        int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0) << "/dev/full: " << std::strerror(errno);
        RunResult onFull = runWithOutput(command, full);
        ::close(full);
        EXPECT_EQ(onFull.exitCode, exitOutputFailed) << named << ": " << onFull.err;
        EXPECT_EQ(onFull.err, "kaspot: cannot write to standard output: No space left on device\n") << named;

        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        RunResult onPipe = runWithOutput(command, ends[1]);
        ::close(ends[1]);
        EXPECT_EQ(onPipe.exitCode, exitOutputFailed) << named << ": " << onPipe.err;
        EXPECT_EQ(onPipe.err, "kaspot: cannot write to standard output: Broken pipe\n") << named << " to a closed pipe";
    }
}

#endif

}  // namespace
}  // namespace kaspot::testing
