// kaspot's ordered workers, in the test's own process: results come back in the order given whatever the
// threads' timing, and a failure on a worker reaches the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <thread>
#include <vector>

#include "encode/ordered_workers.h"

namespace kaspot::testing {
namespace {

// Slots filled with numbers 0, 1, 2, ...; each worker squares its number after a delay that makes later pieces
// finish first, and the emitted order is recorded.
struct Squares {
    explicit Squares(unsigned threads) : values(OrderedWorkers::slotsFor(threads)) {}

    void run(std::size_t slot, std::size_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(values[slot] % 3 == 0 ? 300 : 0));
        if (values[slot] == failAt) {
            throw std::bad_alloc();
        }
        values[slot] *= values[slot];
    }

    std::vector<long> values;
    std::vector<long> emitted;
    long failAt = -1;
};

void submitNumbers(OrderedWorkers& workers, Squares& squares, long count) {
    for (long number = 0; number < count; ++number) {
        std::size_t slot = workers.freeSlot();
        squares.values[slot] = number;
        workers.submit(slot);
    }
}

class OrderedWorkersTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(OrderedWorkersTest, EmitsEveryPieceInTheOrderGiven) {
    Squares squares(GetParam());
    OrderedWorkers workers(
        GetParam(),
        [&](std::size_t slot, std::size_t worker) {
            squares.run(slot, worker);
        },
        [&](std::size_t slot) {
            squares.emitted.push_back(squares.values[slot]);
        });
    submitNumbers(workers, squares, 100);
    workers.drain();
    ASSERT_EQ(squares.emitted.size(), 100u);
    for (long number = 0; number < 100; ++number) {
        EXPECT_EQ(squares.emitted[number], number * number);
    }
}

// Out of memory on a worker: thrown on the calling thread when the failed piece's turn comes, after every piece
// before it and none after.
TEST_P(OrderedWorkersTest, AWorkersFailureReachesTheCallerInItsTurn) {
    Squares squares(GetParam());
    squares.failAt = 37;
    OrderedWorkers workers(
        GetParam(),
        [&](std::size_t slot, std::size_t worker) {
            squares.run(slot, worker);
        },
        [&](std::size_t slot) {
            squares.emitted.push_back(squares.values[slot]);
        });
    EXPECT_THROW(
        {
            submitNumbers(workers, squares, 100);
            workers.drain();
        },
        std::bad_alloc);
    ASSERT_EQ(squares.emitted.size(), 37u);
    EXPECT_EQ(squares.emitted.back(), 36 * 36);
}

INSTANTIATE_TEST_SUITE_P(Threads, OrderedWorkersTest, ::testing::Values(1u, 2u, 8u), [](const auto& info) {
    return std::to_string(info.param) + "Threads";
});

// Each worker number is below the thread count, so that state kept per worker is never shared.
TEST(OrderedWorkers, WorkerNumbersStayBelowTheThreadCount) {
    std::atomic<std::size_t> highest{0};
    OrderedWorkers workers(
        3,
        [&](std::size_t, std::size_t worker) {
            std::size_t seen = highest.load();
            while (worker > seen && !highest.compare_exchange_weak(seen, worker)) {
            }
        },
        [](std::size_t) {});
    for (int piece = 0; piece < 200; ++piece) {
        workers.submit(workers.freeSlot());
    }
    workers.drain();
    EXPECT_LT(highest.load(), 3u);
}

}  // namespace
}  // namespace kaspot::testing
