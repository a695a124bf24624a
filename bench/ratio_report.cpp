// The ratio report of paired benchmarks.
#include "ratio_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <utility>

namespace kaspotrd::bench {

namespace {

// Turns the runs of paired benchmarks into one ratio line per pair. ReportRuns passes each batch
// on to the console reporter, splits the run names and keeps the lowest time per iteration for
// each side in pairs_. Finalize reads pairs_ once the runs are over, so a pair may arrive in any
// order and over several batches. runWithRatios ties this to the benchmark library's start and
// shutdown.
std::vector<std::string> splitName(const std::string& name) {
    std::vector<std::string> parts;
    std::stringstream in(name);
    std::string part;
    while (std::getline(in, part, '/')) {
        parts.push_back(part);
    }
    return parts;
}

// Zero means not measured yet, so it has to be replaced outright: std::min would keep it forever.
void keepFastest(double& kept, double seconds) { kept = kept == 0 ? seconds : std::min(kept, seconds); }

// A run that ended in an error or was skipped: `skipped` from Benchmark 1.8 on, `error_occurred` before it.
template <typename R>
auto endedEarly(const R& run, int) -> decltype(static_cast<bool>(run.skipped)) {
    return static_cast<bool>(run.skipped);
}
// The literal 0 in the call is an int, so the overload above wins where `skipped` exists;
// otherwise it drops out and 0 converts to long.
template <typename R>
auto endedEarly(const R& run, long) -> decltype(static_cast<bool>(run.error_occurred)) {
    return run.error_occurred;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregates such as mean and median are not single runs, and zero iterations would divide
        // by zero below.
        if (endedEarly(run, 0) || run.run_type != Run::RT_Iteration || run.iterations == 0) {
            continue;
        }
        std::vector<std::string> parts = splitName(run.benchmark_name());
        if (parts.size() < 3) {
            continue;
        }
        // "one_band_row/baseline/2000" goes to pairs_["one_band_row"][2000]; parts after the third
        // are ignored.
        Pair& pair = pairs_[parts[0]][std::strtol(parts[2].c_str(), nullptr, 10)];
        double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        keepFastest(parts[1] == "baseline" ? pair.baselineSeconds : pair.moduleSeconds, seconds);
    }
}

void RatioReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    out << "\nRatios, module against baseline in this run (fastest repetition of each):\n";
    char line[200];
    for (const auto& [family, sizes] : pairs_) {
        auto goal = goals_.find(family);
        for (const auto& [n, pair] : sizes) {
            // A side stays 0 when its runs were filtered out or ended early, and neither ratio
            // could then be formed.
            if (pair.baselineSeconds == 0 || pair.moduleSeconds == 0 || goal == goals_.end()) {
                continue;
            }
            const RatioGoal& g = goal->second;
            bool isSpeed = g.kind == RatioGoal::speed;
            // With 2 s for the baseline and 4 s for the module, speed gives 0.5 and slowdown 2.
            double ratio =
                isSpeed ? pair.baselineSeconds / pair.moduleSeconds : pair.moduleSeconds / pair.baselineSeconds;
            std::string verdict = "no goal";
            if (g.goal > 0) {
                bool met = isSpeed ? ratio >= g.goal : ratio <= g.goal;
                std::snprintf(line, sizeof line, "goal %s %.2f: %s", isSpeed ? ">=" : "<=", g.goal,
                              met ? "met" : "NOT MET");
                // The copy is needed because the next snprintf writes over the same buffer.
                verdict = line;
            }
            std::snprintf(line, sizeof line, "  %-28s %8ld  %-6s %6.3f %s %-30s %s\n", family.c_str(), n,
                          isSpeed ? "speed" : "time", ratio, isSpeed ? "of" : "x", g.of.c_str(), verdict.c_str());
            out << line;
        }
    }
    ConsoleReporter::Finalize();
}

int runWithRatios(int argc, char** argv, std::map<std::string, RatioGoal> goals) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so what remains is unknown to it.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A goal that is not met shows in the report alone and leaves the exit code at 0.
    return 0;
}

}  // namespace kaspotrd::bench
