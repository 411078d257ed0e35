#pragma once

#include <cstddef>
#include <exception>
#include <functional>

// Work spread over threads, run the one way every parallel section runs it:
// the calling thread works too, every thread is waited for before the caller
// goes on, and what a thread throws (no memory, anything) comes back to the
// caller instead of ending the program.
class WorkerThreads {
public:
    // Runs work(worker) for workers 0 to count - 1 at once: worker 0 on the
    // calling thread, each other on a thread of its own (kept between
    // sections, asleep while none runs; a section that starts while another
    // has them, one run from a worker say, starts its own). When the system
    // refuses a thread, fewer run, so the work must be taken in turn (each
    // worker taking the next piece nobody has taken), never dealt out by
    // worker number. Returns once every thread has ended, with the first
    // exception a worker let out; null when none did. A worker that throws
    // does not stop the others: work whose workers wait for one another
    // must tell them itself.
    static std::exception_ptr Run(size_t count, const std::function<void(size_t worker)>& work);

    // Ends the kept threads and waits for them, unless a section has them
    // (then they stay, and this does nothing); the next section starts new
    // ones. A thread's own state in the libraries it called (OpenSSL keeps
    // an error queue per thread that read an encrypted file) is freed as
    // the thread ends, which it must do before the process's exit clean-up
    // tears those libraries down. Returns whether they were ended.
    static bool EndKeptThreads();

    // Called by a worker as it takes piece `piece` of the work `what` ("sort
    // run", "join", ...), where a test may make it fail.
    static void Taking(const char* what, size_t piece);

    // For tests: from now on, every piece numbered `piece` or later of
    // `what` that a worker takes on the thread named fails as an allocation
    // that finds no memory would (std::bad_alloc), until StopFailing.
    enum class On { AnyThread, CallingThread, OtherThread };
    static void FailPieces(const char* what, size_t piece, On thread);
    static void StopFailing();
    // Pieces that failed so since FailPieces.
    static int Failures();
};
