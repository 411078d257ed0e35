#include "platform/ChildStopGuard.h"

#include <sys/wait.h>
#include <cerrno>
#include <csignal>
#include <system_error>

ChildStopGuard::~ChildStopGuard() { Finish(); }

bool ChildStopGuard::Watch(pid_t child) {
    Finish();
    outcome_.store(Outcome::Watching);
    try {
        thread_ = std::thread([this, child] { WatchUntilEnded(child); });
    } catch (const std::system_error&) {
        // Unwatched, a stop would go unseen.
        outcome_.store(Outcome::Failed);
        kill(child, SIGKILL);
        return false;
    }
    return true;
}

// WNOWAIT leaves the child's end to be reaped by its owner, after Finish.
void ChildStopGuard::WatchUntilEnded(pid_t child) {
    Outcome outcome = Outcome::Failed;
    try {
        for (;;) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WSTOPPED | WNOWAIT) != 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED)
                outcome = Outcome::Stopped;
            else
                return;  // ended by itself, or killed by its owner
            break;
        }
    } catch (...) {
        // Nothing here throws; were it to, the child goes unwatched: ended below.
        outcome = Outcome::Failed;
    }
    // Recorded first: whoever sees the child gone asks why.
    outcome_.store(outcome);
    kill(child, SIGKILL);
}

void ChildStopGuard::Finish() {
    if (thread_.joinable())
        thread_.join();
}
