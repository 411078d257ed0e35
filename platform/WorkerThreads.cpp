#include "platform/WorkerThreads.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Whether this thread runs a worker of a Run other than worker 0, which is
// the calling thread's.
thread_local bool tOtherThread = false;

// The failure a test asked for.
struct Fault {
    const char* what = nullptr;
    size_t piece = 0;
    WorkerThreads::On on = WorkerThreads::On::AnyThread;
    int failures = 0;
};
std::atomic<bool> gFaultArmed{false};
std::mutex gFaultLock;
Fault gFault;

}  // namespace

std::exception_ptr WorkerThreads::Run(size_t count, const std::function<void(size_t)>& work) {
    std::mutex lock;
    std::exception_ptr first;
    const auto runWorker = [&](size_t worker, bool otherThread) {
        const bool was = tOtherThread;
        tOtherThread = otherThread;
        try {
            work(worker);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!first)
                first = std::current_exception();
        }
        tOtherThread = was;
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(count > 0 ? count - 1 : 0);
        for (size_t worker = 1; worker < count; ++worker)
            helpers.emplace_back(runWorker, worker, true);
    } catch (...) {
        // No thread or no memory for one more: those started take all the
        // work between them and this thread.
    }
    runWorker(0, false);
    for (std::thread& helper : helpers)
        helper.join();
    return first;
}

void WorkerThreads::Taking(const char* what, size_t piece) {
    if (!gFaultArmed.load(std::memory_order_relaxed))
        return;
    const std::lock_guard<std::mutex> hold(gFaultLock);
    const bool thread = gFault.on == On::AnyThread || (gFault.on == On::OtherThread) == tOtherThread;
    if (!gFaultArmed || std::strcmp(what, gFault.what) != 0 || piece < gFault.piece || !thread)
        return;
    ++gFault.failures;
    throw std::bad_alloc();
}

void WorkerThreads::FailPieces(const char* what, size_t piece, On thread) {
    const std::lock_guard<std::mutex> hold(gFaultLock);
    gFault = {what, piece, thread, 0};
    gFaultArmed = true;
}

void WorkerThreads::StopFailing() {
    const std::lock_guard<std::mutex> hold(gFaultLock);
    gFaultArmed = false;
}

int WorkerThreads::Failures() {
    const std::lock_guard<std::mutex> hold(gFaultLock);
    return gFault.failures;
}
