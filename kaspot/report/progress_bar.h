// Progress on standard error: one line redrawn in place on a terminal, fitted to its width, or JSON objects for
// a pipeline; of one image's rows, or of a whole batch of images converted side by side.
#ifndef KASPOT_PROGRESS_BAR_H
#define KASPOT_PROGRESS_BAR_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace kaspot {

// How progress is shown: a line on a terminal (the default), JSON objects, or not at all.
enum class ProgressForm { line, json, none };

// What the progress has come to.
struct ProgressState {
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::size_t imagesDone = 0;
    std::size_t imagesTotal = 0;
    std::size_t failures = 0;
    std::string current;  // the image begun last
    double seconds = 0;   // since the start
};

// The bytes done a second, once there has been time to tell; 0 before.
double bytesPerSecond(const ProgressState& state);
// The seconds the rest takes at the rate so far; negative when it cannot be told yet or nothing is left.
double secondsLeft(const ProgressState& state);

// The line for one image, of fewer than columns characters: its name (its start left out first: "...les/n01.bil"),
// the percentage, the rate and the time left, the pieces that do not fit left out, the name first.
std::string imageLine(const ProgressState& state, std::size_t columns);
// The line for a batch, of fewer than columns characters: images done of all, the percentage, the bytes, the
// rate, the time left and the failures, the least needed left out first when they do not fit.
std::string batchLine(const ProgressState& state, std::size_t columns);
// The state as one JSON object on one line, its line feed not included; finished for the last one.
std::string progressJson(const ProgressState& state, bool finished);

// What one conversion tells as it goes.
class RowProgress {
public:
    virtual ~RowProgress() = default;
    // The image's rows and the bytes of each, once known, before the first row.
    virtual void begin(std::uint32_t rows, std::uint64_t rowBytes) = 0;
    // done rows are written.
    virtual void rowsDone(std::uint32_t done) = 0;
    // A warning of the conversion, one line on standard error, kept apart from any progress line drawn there.
    virtual void message(const std::string& line) = 0;
};

// line on standard error as messages are written where no progress is shown: its control bytes made printable,
// its line feed added.
void writeMessage(const std::string& line);

// The progress of images being converted, shown on standard error: as a line on a terminal when the work is
// large (redrawn a few times a second, fitted to the terminal's width as it is now, cleared at the end), or as
// a JSON object a second and one at the end. Every thread may report; messages go through it too, so that they
// and the line never mix.
class Progress {
public:
    // images images of totalBytes bytes in all; batch: the batch's line, else one image's.
    Progress(ProgressForm form, bool batch, std::size_t images, std::uint64_t totalBytes);
    // Clears the line, or writes the last JSON object.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void imageBegun(const std::string& name);
    void addBytes(std::uint64_t bytes);
    // One image is finished, converted or not; fileBytes is its size, of which bytesCounted were added.
    void imageDone(std::uint64_t fileBytes, std::uint64_t bytesCounted, bool failed);
    // A line on standard error (its line feed added), above the progress line.
    void message(const std::string& line);

private:
    void showIfDue();
    void show();
    void drawLine();
    void clearLine();
    ProgressState state() const;  // current_ guarded by drawing_

    ProgressForm form_;  // none when nothing is shown
    bool batch_;
    std::size_t images_;
    std::uint64_t totalBytes_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration interval_;
    std::atomic<std::int64_t> nextShowing_{0};  // steady_clock ticks since started_
    std::atomic<std::uint64_t> bytesDone_{0};
    std::atomic<std::size_t> imagesDone_{0};
    std::atomic<std::size_t> failures_{0};
    std::mutex drawing_;
    std::string current_;          // guarded by drawing_
    std::size_t columns_ = 80;     // guarded by drawing_
    std::size_t drawnLength_ = 0;  // guarded by drawing_
    bool clearsToEnd_ = true;
};

}  // namespace kaspot

#endif  // KASPOT_PROGRESS_BAR_H
