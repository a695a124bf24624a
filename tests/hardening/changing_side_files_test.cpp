// Side files that change while kaspot reads them, as a header another program rewrites in place: whatever the
// file does meanwhile, kaspot answers, well or with a file error, and is never killed by the system. (Windows
// keeps a mapped file from shrinking.)
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// A header of many lines, so that reading it takes long enough for a rewrite to fall inside the read.
std::string longHeader(const std::string& start) {
    std::string header = start;
    while (header.size() < (512u << 10)) {
        header += "COMMENT rewritten while it is read\n";
    }
    return header;
}

// Until stopped, the file at path is cut to its first eight bytes and written whole again, over and over, in
// place.
class Rewriter {
public:
    Rewriter(const std::string& path, const std::string& contents)
        : thread_([this, path, contents] {
              int descriptor = ::open(path.c_str(), O_WRONLY);
              while (descriptor >= 0 && !stop_) {
                  static_cast<void>(::ftruncate(descriptor, 8));
                  static_cast<void>(::pwrite(descriptor, contents.data(), contents.size(), 0));
                  std::this_thread::sleep_for(std::chrono::microseconds(200));  // whole for a moment
              }
              ::close(descriptor);
          }) {}
    ~Rewriter() {
        stop_ = true;
        thread_.join();
    }
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(ChangingSideFiles, AHeaderAndAColourTableRewrittenWhileReadNeverKillKaspot) {
    TempDir dir;
    std::string header = longHeader("NCOLS 4\nNROWS 2\nNBITS 8\n");
    std::string image = dir.write("scene.bil", std::string(8, '\1'));
    std::string headerPath = dir.write("scene.hdr", header);
    std::string tablePath = dir.write("scene.clr", longHeader("1 255 0 0\n"));
    Rewriter headerRewriter(headerPath, header);
    Rewriter tableRewriter(tablePath, longHeader("1 255 0 0\n"));
    int answered = 0;
    for (int run = 0; run < 60; ++run) {
        RunResult result = runKaspotReadingErrors({"info", image}, [] {
            ::dup2(::open("/dev/null", O_WRONLY), 1);  // the description is not what is looked at
        });
        ASSERT_LT(result.exitCode, 128) << "run " << run << " killed: " << result.err;
        answered += result.exitCode == 0 ? 1 : 0;
    }
    EXPECT_GT(answered, 0) << "no run read the image at all";
}

}  // namespace
}  // namespace kaspot::testing

#endif
