// A progress bar on standard error, drawn only when standard error is a terminal and the work is large.
#ifndef KASPOT_PROGRESS_BAR_H
#define KASPOT_PROGRESS_BAR_H

#include <cstdint>

namespace kaspot {

class ProgressBar {
public:
    // total rows of rowBytes each; shown when enabled, stderr is a terminal and the image is large.
    ProgressBar(std::uint64_t total, std::uint64_t rowBytes, bool enabled);
    // Ends the line when the bar was drawn.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // done rows are finished; redraws when the shown percentage changes.
    void update(std::uint64_t done);

private:
    std::uint64_t total_;
    bool shown_;
    int drawnPercent_ = -1;
};

}  // namespace kaspot

#endif  // KASPOT_PROGRESS_BAR_H
