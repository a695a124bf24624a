// Pieces of work run on worker threads and handed back in order.
#include "encode/ordered_workers.h"

#include <utility>

namespace kaspot {

// A system that will not start more threads gets the work done by those it started, or by the calling thread
// alone: the output does not depend on their number.
OrderedWorkers::OrderedWorkers(unsigned threads, Run run, Emit emit)
    : run_(std::move(run)),
      emit_(std::move(emit)),
      done_(slotsFor(threads), 0),
      failures_(done_.size()),
      workers_(threads > 1 ? threads : 0, [this](std::size_t worker) {
          work(worker);
      }) {}

OrderedWorkers::~OrderedWorkers() { stop(); }

void OrderedWorkers::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queuedOrStopping_.notify_all();
    workers_.join();
}

std::size_t OrderedWorkers::freeSlot() {
    if (inFlight_ == done_.size()) {
        emitOldest();
    }
    return (oldest_ + inFlight_) % done_.size();
}

void OrderedWorkers::submit(std::size_t slot) {
    ++inFlight_;
    if (workers_.started() == 0) {
        runSlot(slot, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(slot);
    }
    queuedOrStopping_.notify_one();
}

void OrderedWorkers::drain() {
    while (inFlight_ > 0) {
        emitOldest();
    }
}

void OrderedWorkers::work(std::size_t worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queuedOrStopping_.wait(lock, [this] {
            return stopping_ || !queued_.empty();
        });
        if (stopping_) {
            return;
        }
        std::size_t slot = queued_.front();
        queued_.pop_front();
        lock.unlock();
        runSlot(slot, worker);
        lock.lock();
        slotDone_.notify_all();
    }
}

// A failure is kept for the calling thread, which throws it when it comes to the slot.
void OrderedWorkers::runSlot(std::size_t slot, std::size_t worker) {
    std::exception_ptr failure;
    try {
        run_(slot, worker);
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    failures_[slot] = failure;
    done_[slot] = 1;
}

void OrderedWorkers::emitOldest() {
    std::size_t slot = oldest_;
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        slotDone_.wait(lock, [this, slot] {
            return done_[slot] != 0;
        });
        done_[slot] = 0;
        std::swap(failure, failures_[slot]);
    }
    oldest_ = (oldest_ + 1) % done_.size();
    --inFlight_;
    if (failure) {
        std::rethrow_exception(failure);
    }
    emit_(slot);
}

}  // namespace kaspot
