// A progress bar on standard error.
#include "progress_bar.h"

#include <cstdio>
#include <cstdlib>

#include "host_platform.h"

namespace kaspot {

namespace {
// Below this many bytes of pixels a conversion ends before a bar would be seen.
constexpr std::uint64_t largeImageBytes = 16u << 20;
constexpr int barWidth = 40;
}  // namespace

ProgressBar::ProgressBar(std::uint64_t total, std::uint64_t rowBytes, bool enabled)
    : total_(total),
      shown_(enabled && total > 0 && total * rowBytes >= largeImageBytes && platform::standardErrorIsTerminal()) {}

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
