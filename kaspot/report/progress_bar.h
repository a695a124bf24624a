// Progress on standard error, drawn only when standard error is a terminal and the work is large: one image's
// rows, or a whole batch of images converted side by side.
#ifndef KASPOT_PROGRESS_BAR_H
#define KASPOT_PROGRESS_BAR_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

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

// What one conversion tells as it goes.
class RowProgress {
public:
    virtual ~RowProgress() = default;
    // The image's rows and the bytes of each, once known, before the first row.
    virtual void begin(std::uint32_t rows, std::uint64_t rowBytes) = 0;
    // done rows are written.
    virtual void rowsDone(std::uint32_t done) = 0;
};

// One line for a batch: files done of all, bytes read of all, the time left. Every thread may report; the
// batch's messages go through it too, so that they and the bar never mix on the line.
class BatchProgress {
public:
    // files images of totalBytes bytes in all; the bar is shown when enabled, stderr is a terminal and the
    // batch is large.
    BatchProgress(std::size_t files, std::uint64_t totalBytes, bool enabled);
    // Draws the last state and ends the line when the bar was drawn.
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    void addBytes(std::uint64_t bytes);
    // One file is finished, converted or not; fileBytes is its size, of which bytesCounted were added.
    void fileDone(std::uint64_t fileBytes, std::uint64_t bytesCounted);
    // A line on standard error (its line feed added), above the bar.
    void message(const std::string& line);

private:
    void redraw(bool force);
    void draw();
    void clearLine();

    std::size_t files_;
    std::uint64_t totalBytes_;
    bool shown_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<std::uint64_t> bytesDone_{0};
    std::atomic<std::size_t> filesDone_{0};
    std::atomic<int> drawnPermille_{-1};
    std::mutex drawing_;
    std::size_t drawnLength_ = 0;  // guarded by drawing_
};

}  // namespace kaspot

#endif  // KASPOT_PROGRESS_BAR_H
