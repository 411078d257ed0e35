#pragma once

class KeySynth;

// SIGTERM, SIGINT and SIGHUP in the middle of an auto-complete run: the
// keyboard changes of the run (key codes lent to characters) are undone
// before the program ends, and then it ends by that signal as it always has.
// Outside a run these signals end the program at once, as before.
//
// The handler only records the signal (and wakes the event loop through a
// pipe); the run sees the record before its next key, and the event loop,
// nested ones included, sees the pipe while the run waits (at a pause).
// Either way the run's End does the undoing, in ordinary code.
class KeySynthSignals {
public:
    // Installs the handlers and the pipe's watcher. Needs the application
    // object; call once, at start-up.
    static void Install();

    // A back end began or ended a run. RunEnded ends the program when one of
    // the signals came during the run.
    static void RunBegan(KeySynth* run);
    static void RunEnded(KeySynth* run);

    // One of the signals came during the run: it must send no more keys.
    static bool Pending();
};
