#pragma once

#include "platform/KeySynth.h"

#include <QStringList>

// Writes down every keystroke instead of sending it, one line per event:
// "key 36" (a named key by its code), "up 56" (a modifier released),
// "char A shift" or "char b" (a character, with the player's Shift request),
// and "begin" / "end" around a run.
class RecordingKeySynth : public KeySynth {
public:
    explicit RecordingKeySynth(QStringList* log) : log_(log) {}

    [[nodiscard]] bool Begin(QString* why) override;
    void PressKey(Key key) override;
    void TypeCharacter(char32_t character, bool shift) override;
    void ReleaseModifier(Modifier modifier) override;
    void End() override;

    // Makes Begin fail with this reason (empty: Begin succeeds).
    void FailBeginWith(const QString& reason) { failure_ = reason; }

private:
    QStringList* log_;
    QString failure_;
};
