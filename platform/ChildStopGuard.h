#pragma once

#include <sys/types.h>

#include <atomic>
#include <thread>

// Ends a child process the moment it is stopped (SIGSTOP, a debugger), from a
// thread of its own, so the child is ended whatever this process is doing
// then: waiting for the child's answer, or in a dialog. A child that works
// for others under a server grab must never sit stopped.
//
// The child must stay unreaped while it is watched (its process ID cannot go
// to another process meanwhile): end it, call Finish, then reap it.
class ChildStopGuard {
public:
    enum class Outcome {
        Watching,  // the child runs, or has ended by itself
        Stopped,   // the child was stopped, and this guard killed it
        Failed,    // it could not be watched, and this guard killed it
    };

    ChildStopGuard() = default;
    ~ChildStopGuard();
    ChildStopGuard(const ChildStopGuard&) = delete;
    ChildStopGuard& operator=(const ChildStopGuard&) = delete;

    // Starts watching `child`. False (and the child killed) when no thread
    // could be started for it.
    [[nodiscard]] bool Watch(pid_t child);
    Outcome Result() const { return outcome_.load(); }
    // Waits for the watching thread to end; the child must have ended, or
    // have been killed, before.
    void Finish();

private:
    void WatchUntilEnded(pid_t child);

    std::thread thread_;
    std::atomic<Outcome> outcome_{Outcome::Watching};
};
