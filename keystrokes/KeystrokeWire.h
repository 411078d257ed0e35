#pragma once

#include <X11/X.h>

#include <cstdint>

// What a run and its keystroke process (keystrokes/KeystrokeProcess) say to
// each other, one message each way per key. Both ends are the same program,
// so the messages are plain structs sent as they lie in memory.

// The keyboard as the server's XKB events told it.
struct KeyboardNow {
    int group = 0;        // the group in force
    int lockedGroup = 0;  // the group the user locked, put back after a stroke in another group
    unsigned mods = 0;    // the modifiers in force
    unsigned lockedMods = 0;
    // Counts the keyboard map's changes (a layout loaded, a key code given
    // other symbols): a key worked out on an older map is worked out again.
    unsigned mapChanges = 0;

    bool CapsLock() const { return (lockedMods & LockMask) != 0; }
    bool operator==(const KeyboardNow&) const = default;
};

// One event of a key: a key code down or up, or a layout group locked; or
// a spare key code lent a keysym.
struct KeyStep {
    enum class Kind : std::uint32_t { Down, Up, LockGroup, Lend };
    Kind kind = Kind::Down;
    unsigned value = 0;     // a key code, or a group
    std::uint32_t sym = 0;  // the keysym lent (keysyms have 29 bits)
};

struct KeyRequest {
    enum class Kind : std::uint32_t {
        // Where the focus is and how the keyboard is, nothing sent.
        Look,
        // The steps, sent only while `focus` has the focus and the keyboard
        // is still `basis`.
        Send,
        // Spare key codes given a keysym each (steps of kind Lend). The
        // keystroke process keeps the list and empties them again when the
        // run asks, or when the run's socket closes first: lent key codes
        // go back whichever of the two ends first.
        Lend,
        // Every key code lent empty again, where it still has its keysym.
        GiveBack,
    };
    // A key code goes up at most once and a stroke adds a few presses and
    // group changes: every key code of the server fits, with room over.
    static constexpr unsigned kMaxSteps = 272;

    Kind kind = Kind::Look;
    Window focus = None;
    KeyboardNow basis;
    unsigned count = 0;
    KeyStep steps[kMaxSteps] = {};
};

struct KeyReply {
    bool sent = false;
    Window focus = None;  // the window with the focus, asked under the grab
    KeyboardNow now;      // the keyboard at that answer
    // The user's limit on locked memory left part of what the process's
    // grabs and the keys go through unlocked (said from the answer after
    // the first on: it locks once it has answered).
    bool memoryUnlocked = false;
};
