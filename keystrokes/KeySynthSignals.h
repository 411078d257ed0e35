#pragma once

class KeySynth;

// Signals in the middle of an auto-complete run.
//
// SIGTERM, SIGINT and SIGHUP: the keyboard changes of the run (key codes lent
// to characters) are undone before the program ends, and then it ends by that
// signal as it always has. Outside a run they end the program at once, as
// before. The handler only records the signal (and wakes the event loop
// through a pipe); the run sees the record before its next key, and the event
// loop, nested ones included, sees the pipe while the run waits (at a pause).
// Either way the run's End does the undoing, in ordinary code.
//
// SIGTSTP, SIGTTIN and SIGTTOU (Ctrl+Z, a background program touching its
// terminal): such a signal that comes while one key is being sent waits for
// the keystroke process's answer, so the program stops between two keys,
// never with a key half handed over; at any other moment, and then, the
// program stops as it would have without a handler. (The server's grab is
// the keystroke process's, which these signals do not stop.)
class KeySynthSignals {
public:
    // Installs the handlers and the pipe's watcher. Needs the application
    // object; call once, at start-up.
    static void Install();

    // A back end began or ended a run. RunEnded ends the program when one of
    // the ending signals came during the run.
    static void RunBegan(KeySynth* run);
    static void RunEnded(KeySynth* run);

    // One of the ending signals came during the run: it must send no more keys.
    static bool Pending();

    // Lives while one key is being sent: a stop signal that comes meanwhile
    // stops the program when it goes out of scope.
    class OneKey {
    public:
        OneKey();
        ~OneKey();
        OneKey(const OneKey&) = delete;
        OneKey& operator=(const OneKey&) = delete;
    };
};
