// Progress on standard error: one image's rows, or a whole batch's images and bytes, as a line fitted to the
// terminal or as JSON objects.
#include "report/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/printable_text.h"
#include "report/json_writer.h"
#include "system/os.h"

namespace kaspot {

namespace {

// Below this many bytes a conversion ends before a line would be seen.
constexpr std::uint64_t largeImageBytes = 16u << 20;
// The shortest piece of a name worth showing.
constexpr std::size_t shortestName = 8;
constexpr char clearToEnd[] = "\x1b[K";
constexpr const char* pieceGap = "  ";

std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Decimal units, as the rate's MB/s.
std::string sizeText(std::uint64_t bytes) {
    double megabytes = static_cast<double>(bytes) / 1e6;
    return megabytes < 1000 ? formatted("%.1f MB", megabytes) : formatted("%.2f GB", megabytes / 1000);
}

std::string durationText(double seconds) {
    auto whole = static_cast<unsigned long long>(std::llround(seconds));
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

int percentOf(const ProgressState& state) {
    if (state.bytesTotal == 0) {
        return state.imagesDone >= state.imagesTotal ? 100 : 0;
    }
    double share =
        static_cast<double>(std::min(state.bytesDone, state.bytesTotal)) / static_cast<double>(state.bytesTotal);
    return static_cast<int>(share * 100);
}

// A piece of a line; when the line is too long, the pieces of lowest rank are left out first.
struct Piece {
    std::string text;
    int rank;
};

std::string joined(const std::vector<Piece>& pieces) {
    std::string line;
    for (const Piece& piece : pieces) {
        line += (line.empty() ? "" : pieceGap) + piece.text;
    }
    return line;
}

// The pieces in at most room characters: the lowest ranked left out until they fit, the last one cut.
std::string fitted(std::vector<Piece> pieces, std::size_t room) {
    std::string line = joined(pieces);
    while (line.size() > room && pieces.size() > 1) {
        pieces.erase(std::min_element(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
            return a.rank < b.rank;
        }));
        line = joined(pieces);
    }
    line.resize(std::min(line.size(), room));
    return line;
}

// name in at most room bytes, its end kept: "...tiles/n01.bil". A cut never falls inside a UTF-8 character.
std::string fittedName(const std::string& name, std::size_t room) {
    if (name.size() <= room) {
        return name;
    }
    const std::string cut = "...";
    if (room <= cut.size()) {
        return cut.substr(0, room);
    }
    std::size_t start = name.size() - (room - cut.size());
    while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) {
        ++start;
    }
    return cut + name.substr(start);
}

// The rate and the time left, once they can be told.
void addPace(std::vector<Piece>& pieces, const ProgressState& state, int leftRank, int rateRank) {
    double rate = bytesPerSecond(state);
    if (rate > 0) {
        pieces.push_back({formatted("%.1f MB/s", rate / 1e6), rateRank});
    }
    double left = secondsLeft(state);
    if (left >= 0) {
        pieces.push_back({durationText(left) + " left", leftRank});
    }
}

// A line is drawn in fewer characters than the terminal has columns: a character in the last column would leave
// some terminals at the start of the next line.
std::size_t roomIn(std::size_t columns) { return columns > 0 ? columns - 1 : 0; }

}  // namespace

double bytesPerSecond(const ProgressState& state) {
    // Before a second the rate is mostly the time of opening the image.
    if (state.seconds < 1 || state.bytesDone == 0) {
        return 0;
    }
    return static_cast<double>(state.bytesDone) / state.seconds;
}

double secondsLeft(const ProgressState& state) {
    double rate = bytesPerSecond(state);
    std::uint64_t rest = state.bytesTotal - std::min(state.bytesDone, state.bytesTotal);
    if (rate <= 0 || rest == 0) {
        return -1;
    }
    return static_cast<double>(rest) / rate;
}

std::string imageLine(const ProgressState& state, std::size_t columns) {
    std::size_t room = roomIn(columns);
    std::vector<Piece> pieces{{std::to_string(percentOf(state)) + "%", 3}};
    addPace(pieces, state, 2, 1);
    std::string rest = fitted(pieces, room);
    std::string name = kaspotrd::host::printableText(state.current);
    std::size_t gap = std::string(pieceGap).size();
    if (name.empty() || rest.size() + gap + shortestName > room) {
        return rest;
    }
    return fittedName(name, room - rest.size() - gap) + pieceGap + rest;
}

std::string batchLine(const ProgressState& state, std::size_t columns) {
    std::vector<Piece> pieces{
        {std::to_string(state.imagesDone) + "/" + std::to_string(state.imagesTotal) + " images", 6},
        {std::to_string(percentOf(state)) + "%", 5},
        {sizeText(std::min(state.bytesDone, state.bytesTotal)) + "/" + sizeText(state.bytesTotal), 1},
    };
    addPace(pieces, state, 3, 2);
    if (state.failures > 0) {
        pieces.push_back({std::to_string(state.failures) + " failed", 4});
    }
    return fitted(pieces, roomIn(columns));
}

std::string progressJson(const ProgressState& state, bool finished) {
    JsonWriter json;
    json.beginObject();
    json.wholeNumber("bytesDone", static_cast<std::int64_t>(std::min(state.bytesDone, state.bytesTotal)));
    json.wholeNumber("bytesTotal", static_cast<std::int64_t>(state.bytesTotal));
    json.wholeNumber("imagesDone", static_cast<std::int64_t>(state.imagesDone));
    json.wholeNumber("imagesTotal", static_cast<std::int64_t>(state.imagesTotal));
    json.wholeNumber("failures", static_cast<std::int64_t>(state.failures));
    // The last object has the rate of the whole run, however short.
    double rate =
        finished && state.seconds > 0 ? static_cast<double>(state.bytesDone) / state.seconds : bytesPerSecond(state);
    json.wholeNumber("bytesPerSecond", std::llround(rate));
    double left = secondsLeft(state);
    json.number("secondsLeft", left >= 0 ? std::optional<float>(static_cast<float>(left)) : std::nullopt);
    std::string current = os::pathAsUtf8(state.current);
    json.string("current", state.current.empty() ? nullptr : current.c_str());
    json.boolean("finished", finished);
    json.endObject();
    return json.text();
}

void writeMessage(const std::string& line) {
    std::fprintf(stderr, "%s\n", kaspotrd::host::printableText(line).c_str());
}

namespace {

ProgressForm shownForm(ProgressForm asked, std::uint64_t totalBytes) {
    if (asked == ProgressForm::line && (totalBytes < largeImageBytes || !os::standardErrorIsTerminal())) {
        return ProgressForm::none;
    }
    return asked;
}

}  // namespace

Progress::Progress(ProgressForm form, bool batch, std::size_t images, std::uint64_t totalBytes)
    : form_(shownForm(form, totalBytes)),
      batch_(batch),
      images_(images),
      totalBytes_(totalBytes),
      interval_(form_ == ProgressForm::json ? std::chrono::steady_clock::duration(std::chrono::seconds(1))
                                            : std::chrono::milliseconds(200)) {
    // The first report shows it.
    if (form_ == ProgressForm::line) {
        os::watchTerminalSize();
        columns_ = os::terminalColumns();
        clearsToEnd_ = os::enableLineClearing();
    }
}

Progress::~Progress() {
    std::lock_guard<std::mutex> lock(drawing_);
    if (form_ == ProgressForm::json) {
        std::fprintf(stderr, "%s\n", progressJson(state(), true).c_str());
    } else if (form_ == ProgressForm::line && drawnLength_ > 0) {
        clearLine();
    }
    std::fflush(stderr);
}

void Progress::imageBegun(const std::string& name) {
    std::lock_guard<std::mutex> lock(drawing_);
    current_ = name;
}

void Progress::addBytes(std::uint64_t bytes) {
    bytesDone_ += bytes;
    showIfDue();
}

void Progress::imageDone(std::uint64_t fileBytes, std::uint64_t bytesCounted, bool failed) {
    if (fileBytes > bytesCounted) {
        bytesDone_ += fileBytes - bytesCounted;
    }
    ++imagesDone_;
    if (failed) {
        ++failures_;
    }
    showIfDue();
}

void Progress::message(const std::string& line) {
    std::lock_guard<std::mutex> lock(drawing_);
    bool lineShown = form_ == ProgressForm::line && drawnLength_ > 0;
    if (lineShown) {
        clearLine();
    }
    writeMessage(line);
    if (lineShown) {
        drawLine();
    }
    std::fflush(stderr);
}

// Every worker reports: a report before the next showing is due returns at once, and one that finds another
// thread showing gives way to it.
void Progress::showIfDue() {
    if (form_ == ProgressForm::none) {
        return;
    }
    std::int64_t now = (std::chrono::steady_clock::now() - started_).count();
    if (now < nextShowing_.load()) {
        return;
    }
    std::unique_lock<std::mutex> lock(drawing_, std::try_to_lock);
    // Another thread may have shown it between the look at the time and the lock.
    if (lock.owns_lock() && now >= nextShowing_.load()) {
        show();
    }
}

void Progress::show() {
    auto now = std::chrono::steady_clock::now() - started_;
    nextShowing_ = (now + interval_).count();
    if (form_ == ProgressForm::json) {
        std::fprintf(stderr, "%s\n", progressJson(state(), false).c_str());
        std::fflush(stderr);
    } else {
        drawLine();
    }
}

// Redrawn from the start of the line, the rest of what was drawn before cleared.
void Progress::drawLine() {
    if (os::terminalResized()) {
        columns_ = os::terminalColumns();
    }
    std::string line = batch_ ? batchLine(state(), columns_) : imageLine(state(), columns_);
    std::string text = "\r" + line;
    if (clearsToEnd_) {
        text += clearToEnd;
    } else {
        std::size_t blanked = std::min(drawnLength_, roomIn(columns_));
        text.append(blanked > line.size() ? blanked - line.size() : 0, ' ');
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    drawnLength_ = line.size();
    os::clearLineOnInterrupt(clearsToEnd_);
}

void Progress::clearLine() {
    if (clearsToEnd_) {
        std::fprintf(stderr, "\r%s", clearToEnd);
    } else {
        std::fprintf(stderr, "\r%s\r", std::string(std::min(drawnLength_, roomIn(columns_)), ' ').c_str());
    }
    drawnLength_ = 0;
    os::clearLineOnInterrupt(false);
}

ProgressState Progress::state() const {
    ProgressState state;
    state.bytesDone = bytesDone_;
    state.bytesTotal = totalBytes_;
    state.imagesDone = imagesDone_;
    state.imagesTotal = images_;
    state.failures = failures_;
    state.current = current_;
    state.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return state;
}

}  // namespace kaspot
