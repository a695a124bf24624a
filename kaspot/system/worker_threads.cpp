// The one way kaspot runs work on threads of its own.
#include "system/worker_threads.h"

#include <new>
#include <system_error>

namespace kaspot {

WorkerThreads::WorkerThreads(unsigned count, const std::function<void(std::size_t worker)>& body) {
    threads_.reserve(count);
    try {
        for (std::size_t worker = 0; worker < count; ++worker) {
            threads_.emplace_back(body, worker);
        }
    } catch (const std::system_error&) {
        return;  // the system starts no more threads: those already started are the group
    } catch (const std::bad_alloc&) {
        return;  // nor when the memory for one more is not there
    }
}

void WorkerThreads::join() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void runSideBySide(unsigned count, const std::function<void()>& work) {
    WorkerThreads helpers(count > 1 ? count - 1 : 0, [&work](std::size_t) {
        work();
    });
    work();
    helpers.join();
}

}  // namespace kaspot
