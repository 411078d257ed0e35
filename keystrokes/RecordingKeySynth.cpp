#include "keystrokes/RecordingKeySynth.h"

#include "keystrokes/KeyboardState.h"

bool RecordingKeySynth::Begin(QString* why) {
    if (!failure_.isEmpty()) {
        if (why)
            *why = failure_;
        return false;
    }
    log_->append(QStringLiteral("begin"));
    return true;
}

bool RecordingKeySynth::TargetHasKeyboard() {
    if (!Refusal().isEmpty())
        return false;
    // As the X11 back end: Caps Lock switched on stops the run before its next key.
    if (KeyboardState::CapsLockOn())
        return Refuse(CapsLockText());
    const QString why = check_ ? check_() : QString();
    return why.isEmpty() || Refuse(why);
}

bool RecordingKeySynth::CanType(char32_t character) { return !untypable_.contains(QString::fromUcs4(&character, 1)); }

bool RecordingKeySynth::PressKey(Key key) {
    if (!TargetHasKeyboard())
        return false;
    log_->append(QStringLiteral("key %1").arg(static_cast<int>(key)));
    return true;
}

bool RecordingKeySynth::TypeCharacter(char32_t character, bool shift) {
    if (!TargetHasKeyboard())
        return false;
    const QString text = QString::fromUcs4(&character, 1);
    log_->append(QStringLiteral("char ") + text + (shift ? QStringLiteral(" shift") : QString()));
    return true;
}

bool RecordingKeySynth::ReleaseModifier(Modifier modifier) {
    if (!TargetHasKeyboard())
        return false;
    log_->append(QStringLiteral("up %1").arg(static_cast<int>(modifier)));
    return true;
}

void RecordingKeySynth::End() {
    if (!note_.isEmpty())
        Note(note_);
    log_->append(QStringLiteral("end"));
}
