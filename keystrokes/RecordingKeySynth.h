#pragma once

#include "keystrokes/KeySynth.h"

#include <QStringList>

#include <functional>

// Writes down every keystroke instead of sending it, one line per event:
// "key 36" (a named key by its code), "up 56" (a modifier released),
// "char A shift" or "char b" (a character, with the player's Shift request),
// and "begin" / "end" around a run.
class RecordingKeySynth : public KeySynth {
public:
    explicit RecordingKeySynth(QStringList* log) : log_(log) {}

    [[nodiscard]] bool Begin(QString* why) override;
    [[nodiscard]] bool TargetHasKeyboard() override;
    [[nodiscard]] bool CanType(char32_t character) override;
    [[nodiscard]] bool PressKey(Key key) override;
    [[nodiscard]] bool TypeCharacter(char32_t character, bool shift) override;
    [[nodiscard]] bool ReleaseModifier(Modifier modifier) override;
    void End() override;

    // Makes Begin fail with this reason (empty: Begin succeeds).
    void FailBeginWith(const QString& reason) { failure_ = reason; }
    // Characters CanType says no to.
    void CannotType(const QString& characters) { untypable_ = characters; }
    // Asked before every key, after Caps Lock (KeyboardState, which tests
    // fix): an empty answer lets it go out, any other
    // refuses it (and every later key) with that reason, as the X11 back
    // end does when the target window has lost the keyboard.
    void CheckTargetWith(std::function<QString()> check) { check_ = std::move(check); }
    // The run ends with this note for the user (KeySynth::UntoldNote), as the
    // X11 back end's run does when the typing helper's memory is not all locked.
    void EndWithNote(const QString& note) { note_ = note; }

private:
    QStringList* log_;
    QString failure_;
    QString untypable_;
    std::function<QString()> check_;
    QString note_;
};
