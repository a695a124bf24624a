// Progress on standard error: one image's rows, or a whole batch's files and bytes.
#include "report/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/printable_text.h"
#include "system/os.h"

namespace kaspot {

namespace {
// Below this many bytes of pixels a conversion ends before a bar would be seen.
constexpr std::uint64_t largeImageBytes = 16u << 20;
constexpr int barWidth = 40;
}  // namespace

ProgressBar::ProgressBar(std::uint64_t total, std::uint64_t rowBytes, bool enabled)
    : total_(total),
      shown_(enabled && total > 0 && total * rowBytes >= largeImageBytes && os::standardErrorIsTerminal()) {}

ProgressBar::~ProgressBar() {
    if (shown_ && drawnPercent_ >= 0) {
        std::fputc('\n', stderr);
    }
}

void ProgressBar::update(std::uint64_t done) {
    if (!shown_) {
        return;
    }
    int percent = static_cast<int>(done * 100 / total_);
    if (percent == drawnPercent_) {
        return;
    }
    drawnPercent_ = percent;
    int filled = percent * barWidth / 100;
    char bar[barWidth + 1];
    for (int i = 0; i < barWidth; ++i) {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[barWidth] = '\0';
    std::fprintf(stderr, "\rconverting [%s] %3d%%", bar, percent);
    std::fflush(stderr);
}

}  // namespace kaspot

namespace kaspot {

namespace {

std::string sizeText(std::uint64_t bytes) {
    constexpr double mebibyte = 1024.0 * 1024.0;
    double mebibytes = static_cast<double>(bytes) / mebibyte;
    char text[32];
    if (mebibytes < 1024) {
        std::snprintf(text, sizeof text, "%.1f MiB", mebibytes);
    } else {
        std::snprintf(text, sizeof text, "%.1f GiB", mebibytes / 1024);
    }
    return text;
}

std::string durationText(double seconds) {
    auto whole = static_cast<std::uint64_t>(std::llround(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole / 60 % 60), static_cast<unsigned long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                      static_cast<unsigned long long>(whole % 60));
    }
    return text;
}

}  // namespace

BatchProgress::BatchProgress(std::size_t files, std::uint64_t totalBytes, bool enabled)
    : files_(files),
      totalBytes_(totalBytes),
      shown_(enabled && files > 0 && totalBytes >= largeImageBytes && os::standardErrorIsTerminal()) {}

BatchProgress::~BatchProgress() {
    if (!shown_) {
        return;
    }
    std::lock_guard<std::mutex> lock(drawing_);
    draw();
    std::fputc('\n', stderr);
}

void BatchProgress::addBytes(std::uint64_t bytes) {
    bytesDone_ += bytes;
    redraw(false);
}

void BatchProgress::fileDone(std::uint64_t fileBytes, std::uint64_t bytesCounted) {
    if (fileBytes > bytesCounted) {
        bytesDone_ += fileBytes - bytesCounted;
    }
    ++filesDone_;
    redraw(true);
}

void BatchProgress::message(const std::string& line) {
    std::lock_guard<std::mutex> lock(drawing_);
    bool barOnLine = shown_ && drawnLength_ > 0;
    if (barOnLine) {
        clearLine();
    }
    std::fprintf(stderr, "%s\n", kaspotrd::host::printableText(line).c_str());
    if (barOnLine) {
        draw();
    }
    std::fflush(stderr);
}

// Rows come from every worker: a redraw that is not forced gives way when another thread is drawing.
void BatchProgress::redraw(bool force) {
    if (!shown_) {
        return;
    }
    int permille = static_cast<int>(std::min<std::uint64_t>(bytesDone_, totalBytes_) * 1000 / totalBytes_);
    if (!force && drawnPermille_.exchange(permille) == permille) {
        return;
    }
    std::unique_lock<std::mutex> lock(drawing_, std::defer_lock);
    if (force) {
        lock.lock();
    } else if (!lock.try_lock()) {
        return;
    }
    draw();
}

void BatchProgress::draw() {
    std::uint64_t done = std::min<std::uint64_t>(bytesDone_, totalBytes_);
    int percent = static_cast<int>(done * 100 / totalBytes_);
    int filled = percent * barWidth / 100;
    std::string bar(static_cast<std::size_t>(barWidth), '.');
    bar.replace(0, static_cast<std::size_t>(filled), static_cast<std::size_t>(filled), '#');
    std::string line = "converting " + std::to_string(filesDone_) + "/" + std::to_string(files_) + " files, " +
                       sizeText(done) + " of " + sizeText(totalBytes_) + " [" + bar + "] " + std::to_string(percent) +
                       "%";
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (done > 0 && done < totalBytes_ && elapsed >= 1) {
        double left = elapsed * static_cast<double>(totalBytes_ - done) / static_cast<double>(done);
        line += ", " + durationText(left) + " left";
    }
    std::size_t length = line.size();
    line.append(drawnLength_ > length ? drawnLength_ - length : 0, ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawnLength_ = length;
}

void BatchProgress::clearLine() {
    std::fprintf(stderr, "\r%s\r", std::string(drawnLength_, ' ').c_str());
    drawnLength_ = 0;
}

}  // namespace kaspot
