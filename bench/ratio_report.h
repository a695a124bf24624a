// Benchmarks measured in pairs, the module against a baseline in the same run, reported as ratios.
//
// A pair is two benchmarks named "family/baseline/n" and "family/module/n" for the same n (columns or bytes).
// Absolute times depend on the machine; the ratio of the two is what the goals are stated in.
#ifndef KASPOTRD_BENCH_RATIO_REPORT_H
#define KASPOTRD_BENCH_RATIO_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kaspotrd::bench {

// What a family's ratio means and the goal it is held to.
struct RatioGoal {
    enum Kind {
        speed,     // baseline time / module time: the module's speed as a share of the baseline's, at least goal
        slowdown,  // module time / baseline time: how many times longer the module takes, at most goal
    };
    Kind kind;
    double goal;     // 0 for a family measured without a goal
    std::string of;  // what the baseline is, for the report
};

// Prints the usual console report, then one ratio line per pair and whether it meets its family's goal.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::map<std::string, RatioGoal> goals) : goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Pair {
        double baselineSeconds = 0;  // the fastest time per iteration seen, 0 until measured
        double moduleSeconds = 0;
    };
    std::map<std::string, RatioGoal> goals_;
    std::map<std::string, std::map<long, Pair>> pairs_;  // by family, then n
};

// Registers nothing itself: runs what the program registered, with the ratio report. Answers main's result.
int runWithRatios(int argc, char** argv, std::map<std::string, RatioGoal> goals);

}  // namespace kaspotrd::bench

#endif  // KASPOTRD_BENCH_RATIO_REPORT_H
