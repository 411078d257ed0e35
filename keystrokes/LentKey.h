#pragma once

#include <X11/Xlib.h>

// A spare key code (one the keyboard map leaves empty) given one keysym for
// an auto-complete run, at both levels of its one group, so that it types
// that character whatever group and modifiers are in force. Both the run
// and its keystroke process keep a record of the key codes lent, and
// whichever outlives the other gives them back.
class LentKey {
public:
    LentKey(KeyCode code, KeySym sym) : code_(code), sym_(sym) {}

    KeyCode Code() const { return code_; }
    KeySym Sym() const { return sym_; }

    // Gives the key code its keysym (sent with the next flush).
    void Lend(Display* display) const;
    // Whether the key code still has this keysym and nothing else: a new
    // keyboard map loaded meanwhile (another layout) owns every key code.
    bool StillLent(Display* display) const;
    // Empties the key code again where it is still lent, which leaves the
    // keyboard map as it was before the loan (sent with the next flush).
    void GiveBack(Display* display) const;

private:
    KeyCode code_;
    KeySym sym_;
};
