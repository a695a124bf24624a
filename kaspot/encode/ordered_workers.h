// Pieces of work run on worker threads and handed back in the order they were given, with a fixed number of
// them in flight: the memory a conversion holds depends on that number, not on the image's height.
#ifndef KASPOT_ORDERED_WORKERS_H
#define KASPOT_ORDERED_WORKERS_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "system/worker_threads.h"

namespace kaspot {

class OrderedWorkers {
public:
    // Runs a filled slot on a worker; worker numbers the thread (0 ≤ worker < threads) for state of its own.
    using Run = std::function<void(std::size_t slot, std::size_t worker)>;
    // Takes a finished slot back on the calling thread, in the order the slots were submitted.
    using Emit = std::function<void(std::size_t slot)>;

    // One thread runs every slot on the calling thread, without workers; more start that many workers (or as
    // many as the system allows). Two slots a worker keep each busy while the calling thread fills and emits.
    OrderedWorkers(unsigned threads, Run run, Emit emit);
    // Stops the workers once their current slot is done; slots not yet emitted are dropped.
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // The slots OrderedWorkers(threads, ...) has, numbered from 0.
    static std::size_t slotsFor(unsigned threads) { return threads > 1 ? 2 * std::size_t{threads} : 1; }
    // A slot to fill; when every slot is in flight, the oldest is waited for and emitted first. A failure
    // inside a worker's run is thrown here, on the calling thread.
    std::size_t freeSlot();
    // Hands the filled slot (the latest freeSlot) over to be run.
    void submit(std::size_t slot);
    // Waits for every submitted slot and emits each in order.
    void drain();

private:
    void stop();
    void work(std::size_t worker);
    void runSlot(std::size_t slot, std::size_t worker);
    void emitOldest();

    Run run_;
    Emit emit_;
    std::vector<char> done_;  // per slot: run (or failed) and waiting to be emitted
    std::vector<std::exception_ptr> failures_;
    std::size_t oldest_ = 0;
    std::size_t inFlight_ = 0;
    std::deque<std::size_t> queued_;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable queuedOrStopping_;
    std::condition_variable slotDone_;
    WorkerThreads workers_;  // last: its threads start once everything they use is there
};

}  // namespace kaspot

#endif  // KASPOT_ORDERED_WORKERS_H
