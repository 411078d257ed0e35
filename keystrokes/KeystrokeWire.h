#pragma once

#include <X11/X.h>

#include <cstdint>

// What a run and its keystroke process (keystrokes/KeystrokeProcess) say to
// each other, one message each way per key. Both ends are the same program,
// so the messages are plain structs sent as they lie in memory.

// The keyboard as the server's XKB state events told it.
struct KeyboardNow {
    int group = 0;        // the group in force
    int lockedGroup = 0;  // the group the user locked, put back after a stroke in another group
    unsigned mods = 0;    // the modifiers in force
    unsigned lockedMods = 0;

    bool CapsLock() const { return (lockedMods & LockMask) != 0; }
    bool operator==(const KeyboardNow&) const = default;
};

// One event of a key: a key code down or up, or a layout group locked.
struct KeyStep {
    enum class Kind : std::uint32_t { Down, Up, LockGroup };
    Kind kind = Kind::Down;
    unsigned value = 0;  // a key code, or a group
};

struct KeyRequest {
    enum class Kind : std::uint32_t {
        // Where the focus is and how the keyboard is, nothing sent.
        Look,
        // The steps, sent only while `focus` has the focus and the keyboard
        // is still `basis`.
        Send,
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
};
