#pragma once

#include <QString>

// Gives the keyboard back to a window of another application, for a run
// that is to type there while a window of this program holds the keyboard
// (the auto-complete window reached with the keyboard, a secure-code prompt
// the run itself opened). Windows are X window IDs; 0 stands for none.
class FocusHandback {
public:
    // The window that has the X keyboard focus now; 0 when none has it or
    // no X display can be reached.
    static unsigned long FocusedWindow();
    // Whether `window`, or a window inside it, has the keyboard now.
    static bool HasKeyboard(unsigned long window);
    // Gives `window` the keyboard and waits until the X server tells that it
    // has it, for at most `timeoutMs`. False, with a sentence for the user
    // in *why, when the window has gone or did not get the keyboard.
    [[nodiscard]] static bool GiveBack(unsigned long window, QString* why, int timeoutMs = kTimeoutMs);
    static constexpr int kTimeoutMs = 2000;

    static QString GoneText();
    static QString NotGivenText();
};
