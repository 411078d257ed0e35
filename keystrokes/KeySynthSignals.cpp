#include "keystrokes/KeySynthSignals.h"

#include "keystrokes/KeySynth.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Read and written by the handlers: lock-free atomics only.
std::atomic<int> pendingSignal{0};
std::atomic<bool> runActive{false};
// 0: no key is being sent; kSendingKey: one is; any other value: the stop
// signal that waits for the key's end. One value, so a signal can never slip
// between the key's end and the look at what waits.
constexpr int kSendingKey = -1;
std::atomic<int> keyInFlight{0};
int wakePipe[2] = {-1, -1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The run in progress (touched by ordinary code only).
KeySynth* activeRun = nullptr;

void EndBy(int signalNumber) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signalNumber, &standard, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);  // only when the signal was blocked
}

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    if (!runActive.load()) {
        // Nothing to undo: end at once, by the same signal. The signal is
        // blocked inside its handler, so it takes effect as the handler returns.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(signalNumber, &standard, nullptr);
        raise(signalNumber);
    } else {
        int none = 0;
        pendingSignal.compare_exchange_strong(none, signalNumber);
        const char wake = 1;
        if (wakePipe[1] >= 0 && write(wakePipe[1], &wake, 1) < 0) {
            // The pipe is full: the event loop has been woken already.
        }
    }
    errno = savedErrno;
}

// Stops the program by this signal as its default action would, then takes
// the signal again when the program is continued. Async-signal-safe: called
// from the handler too, where the signal is blocked until it returns.
void StopBy(int signalNumber) {
    struct sigaction standard {
    }, ours{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signalNumber, &standard, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);  // returns after SIGCONT
    sigaction(signalNumber, &ours, nullptr);
}

void OnStopSignal(int signalNumber) {
    const int savedErrno = errno;
    int state = kSendingKey;
    if (!keyInFlight.compare_exchange_strong(state, signalNumber) && state == 0)
        StopBy(signalNumber);
    errno = savedErrno;
}

// Called from the event loop (any nested one) after the handler wrote to the pipe.
void OnWake() {
    char drained[64];
    while (read(wakePipe[0], drained, sizeof drained) > 0) {
    }
    if (pendingSignal.load() == 0)
        return;
    if (activeRun)
        activeRun->End();  // undoes the run's changes, then RunEnded ends the program
    EndBy(pendingSignal.load());
}

}  // namespace

void KeySynthSignals::Install() {
    if (wakePipe[0] >= 0)
        return;
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    } else {
        auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { OnWake(); });
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        sigaction(signalNumber, &action, nullptr);
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    for (int signalNumber : kStopSignals) {
        // A program started with the signal ignored (by its launcher) goes on ignoring it.
        struct sigaction before {};
        if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signalNumber, &stop, nullptr);
    }
}

void KeySynthSignals::RunBegan(KeySynth* run) {
    activeRun = run;
    runActive.store(true);
}

void KeySynthSignals::RunEnded(KeySynth* run) {
    if (activeRun != run)
        return;
    activeRun = nullptr;
    runActive.store(false);
    // A signal that came before the line above is recorded; one after it
    // ends the program from its handler.
    if (const int signalNumber = pendingSignal.load())
        EndBy(signalNumber);
}

bool KeySynthSignals::Pending() { return pendingSignal.load() != 0; }

KeySynthSignals::OneKey::OneKey() { keyInFlight.store(kSendingKey); }

KeySynthSignals::OneKey::~OneKey() {
    const int waiting = keyInFlight.exchange(0);
    if (waiting > 0)
        StopBy(waiting);
}
