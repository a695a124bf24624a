// The one way kaspot runs work on threads of its own: a group of threads started as far as the system allows,
// each running one function with its own number, joined before the group ends.
#ifndef KASPOT_SYSTEM_WORKER_THREADS_H
#define KASPOT_SYSTEM_WORKER_THREADS_H

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace kaspot {

class WorkerThreads {
public:
    // Runs body(worker) on count new threads, worker 0 to count - 1. When the system will not start a thread,
    // the group is the threads already started: work shared out by the body's own means stays done by them.
    // body must not throw.
    WorkerThreads(unsigned count, const std::function<void(std::size_t worker)>& body);
    // Joins the threads still running.
    ~WorkerThreads() { join(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // How many threads started.
    std::size_t started() const { return threads_.size(); }
    // Waits until every started thread has returned.
    void join();

private:
    std::vector<std::thread> threads_;
};

// Runs work on the calling thread and at the same time on up to count - 1 new threads (fewer when the system
// starts fewer); returns once every run of it has returned. The runs take their pieces from what they share, so
// that any number of them gets all of it done. work must not throw.
void runSideBySide(unsigned count, const std::function<void()>& work);

}  // namespace kaspot

#endif  // KASPOT_SYSTEM_WORKER_THREADS_H
