#include "platform/WorkerThreads.h"

#include "platform/SecretText.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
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

// One run of a section: its work, and the first exception a worker let out.
class Section {
public:
    explicit Section(const std::function<void(size_t)>& work) : work_(work) {}

    void RunWorker(size_t worker, bool otherThread) {
        const bool was = tOtherThread;
        tOtherThread = otherThread;
        try {
            work_(worker);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!first_)
                first_ = std::current_exception();
        }
        tOtherThread = was;
    }

    std::exception_ptr First() const { return first_; }

private:
    const std::function<void(size_t)>& work_;
    std::mutex lock_;
    std::exception_ptr first_;
};

// Threads kept between sections. Starting a thread for every section cost
// each change of category several thread starts and ends, and every new
// thread's memory was fresh to it; kept threads sleep between sections,
// costing nothing. Only one section uses them at a time: another that
// starts meanwhile (from one of their workers, or from another thread)
// starts threads of its own, as every section once did.
class KeptThreads {
public:
    ~KeptThreads() { Stop(); }

    // Ends every kept thread and waits for it; only by the holder of the
    // threads (TryTake) or at the process's end.
    void Stop() {
        std::vector<std::thread> ending;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
            ending.swap(threads_);
        }
        wake_.notify_all();
        for (std::thread& thread : ending)
            thread.join();
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = false;
    }

    // Taken by the section that uses the threads; false while another has them.
    bool TryTake() { return !taken_.exchange(true); }
    void Give() { taken_ = false; }

    // Runs workers 1 to `helpers` of `section` on kept threads, starting
    // more when there are too few; the workers that run (fewer when the
    // system refuses a thread).
    size_t Start(Section& section, size_t helpers) {
        const std::lock_guard<std::mutex> hold(lock_);
        try {
            while (threads_.size() < helpers) {
                threads_.reserve(threads_.size() + 1);
                // It first waits for the round about to begin. What its
                // sections read (entries' texts) may be left in its stack,
                // which the C library keeps for a thread to come: overwritten
                // as it ends.
                threads_.emplace_back([this, index = threads_.size(), seen = round_] {
                    Serve(index, seen);
                    SecretText::WipeStackBelow();
                });
            }
        } catch (...) {
            // No thread or no memory for one more: those there take all the
            // work between them and the calling thread.
        }
        section_ = &section;
        helpers_ = std::min(helpers, threads_.size());
        running_ = helpers_;
        ++round_;
        wake_.notify_all();
        return helpers_;
    }

    // Returns once every worker Start began has ended.
    void Wait() {
        std::unique_lock<std::mutex> hold(lock_);
        ended_.wait(hold, [this] { return running_ == 0; });
        section_ = nullptr;
    }

private:
    // Thread `index` runs worker index + 1 of each section that has that many.
    void Serve(size_t index, unsigned long long seen) {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return stopping_ || round_ != seen; });
            if (stopping_)
                return;
            seen = round_;
            if (index >= helpers_)
                continue;
            Section* const section = section_;
            hold.unlock();
            section->RunWorker(index + 1, true);
            hold.lock();
            if (--running_ == 0)
                ended_.notify_one();
        }
    }

    std::atomic<bool> taken_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::vector<std::thread> threads_;
    Section* section_ = nullptr;
    size_t helpers_ = 0;
    size_t running_ = 0;
    unsigned long long round_ = 0;
    bool stopping_ = false;
};

KeptThreads& Kept() {
    static KeptThreads kept;
    return kept;
}

// The workers from 1 on, each on a thread started for it and joined here.
void RunOnNewThreads(Section& section, size_t count) {
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(count > 0 ? count - 1 : 0);
        for (size_t worker = 1; worker < count; ++worker)
            helpers.emplace_back([&section, worker] {
                section.RunWorker(worker, true);
                SecretText::WipeStackBelow();  // as a kept thread does
            });
    } catch (...) {
        // No thread or no memory for one more: those started take all the
        // work between them and this thread.
    }
    section.RunWorker(0, false);
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace

std::exception_ptr WorkerThreads::Run(size_t count, const std::function<void(size_t)>& work) {
    Section section(work);
    if (count <= 1) {
        section.RunWorker(0, false);
        return section.First();
    }
    KeptThreads& kept = Kept();
    if (!kept.TryTake()) {
        RunOnNewThreads(section, count);
        return section.First();
    }
    kept.Start(section, count - 1);
    section.RunWorker(0, false);
    kept.Wait();
    kept.Give();
    return section.First();
}

bool WorkerThreads::EndKeptThreads() {
    KeptThreads& kept = Kept();
    if (!kept.TryTake())
        return false;
    kept.Stop();
    kept.Give();
    return true;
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
