#pragma once

#include "platform/KeySynth.h"

#include <memory>

// Keystrokes through the X server's XTest extension. Each character is
// looked up in the keyboard map of the layout group that is active when the
// run begins, and typed with the modifiers its level needs (Shift, AltGr).
// A character the active group lacks, or has only as a dead key, is typed
// through a spare key code that is given the character for the run and
// cleared again at its end. Modifiers pressed for a character are released
// right after it; modifiers the user held are left alone.
class XTestKeySynth : public KeySynth {
public:
    XTestKeySynth();
    ~XTestKeySynth() override;
    XTestKeySynth(const XTestKeySynth&) = delete;
    XTestKeySynth& operator=(const XTestKeySynth&) = delete;

    [[nodiscard]] bool Begin(QString* why) override;
    void PressKey(Key key) override;
    void TypeCharacter(char32_t character, bool shift) override;
    void ReleaseModifier(Modifier modifier) override;
    void End() override;

    // Pause after each typed key, in milliseconds; the target application
    // needs a moment to take each one.
    void SetKeyDelay(int milliseconds) { keyDelayMs_ = milliseconds; }
    static constexpr int kDefaultKeyDelayMs = 8;

private:
    struct State;
    std::unique_ptr<State> d_;
    int keyDelayMs_ = kDefaultKeyDelayMs;
};
