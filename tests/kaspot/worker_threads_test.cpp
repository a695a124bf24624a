// kaspot's threads, in the test's own process: a group runs its body once on each of its threads, work side by
// side runs on the calling thread too, and the batch's count of images at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "batch/convert_batch.h"
#include "system/os.h"
#include "system/worker_threads.h"

namespace kaspot::testing {
namespace {

TEST(WorkerThreads, EachThreadRunsTheBodyOnceWithItsOwnNumber) {
    for (unsigned count : {0u, 1u, 5u}) {
        std::mutex mutex;
        std::multiset<std::size_t> workers;
        std::set<std::thread::id> threads;
        {
            WorkerThreads group(count, [&](std::size_t worker) {
                std::lock_guard<std::mutex> lock(mutex);
                workers.insert(worker);
                threads.insert(std::this_thread::get_id());
            });
            EXPECT_EQ(group.started(), count);
        }
        std::multiset<std::size_t> want;
        for (std::size_t worker = 0; worker < count; ++worker) {
            want.insert(worker);
        }
        EXPECT_EQ(workers, want) << count << " threads";
        EXPECT_EQ(threads.size(), count) << "threads of their own";
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    }
}

// The calling thread is one of the count; count 0 and 1 run the work on it alone.
TEST(WorkerThreads, SideBySideRunsTheWorkCountTimesOneOfThemHere) {
    for (unsigned count : {0u, 1u, 2u, 6u}) {
        std::atomic<unsigned> runs{0};
        std::atomic<unsigned> here{0};
        std::thread::id caller = std::this_thread::get_id();
        runSideBySide(count, [&] {
            ++runs;
            if (std::this_thread::get_id() == caller) {
                ++here;
            }
        });
        EXPECT_EQ(runs.load(), std::max(count, 1u)) << count << " side by side";
        EXPECT_EQ(here.load(), 1u) << count << " side by side";
    }
}

// Work shared through a counter is done whole, each piece once, whatever the number of runs.
TEST(WorkerThreads, SharedWorkIsDoneOnceWhole) {
    std::vector<std::atomic<int>> done(500);
    std::atomic<std::size_t> next{0};
    runSideBySide(4, [&] {
        for (std::size_t at = next++; at < done.size(); at = next++) {
            ++done[at];
        }
    });
    for (std::size_t at = 0; at < done.size(); ++at) {
        ASSERT_EQ(done[at].load(), 1) << "piece " << at;
    }
}

struct JobsCase {
    unsigned asked;  // 0: not chosen
    std::size_t images;
    unsigned want;  // 0: the processors kaspot may use, at most mostJobs
};

TEST(BatchJobs, AsManyAtOnceAsAskedOrProcessorsWithinTheImagesAndTheLimit) {
    const JobsCase cases[] = {
        {3, 10, 3}, {5, 2, 2}, {5, 0, 1}, {32, 100, 32}, {40, 100, mostJobs}, {0, 100, 0}, {0, 1, 1},
    };
    unsigned processors = std::min(os::availableProcessors(), mostJobs);
    for (const JobsCase& c : cases) {
        unsigned want = c.want != 0 ? c.want : processors;
        EXPECT_EQ(jobsAtOnce(c.asked, c.images), want) << "asked " << c.asked << ", " << c.images << " images";
    }
}

}  // namespace
}  // namespace kaspot::testing
