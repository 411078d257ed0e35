/*
 * Each call appends one line to the caller's log; Begin first checks the reason FailBeginWith set
 * and, when one is set, hands it to `why` (if given) and logs nothing.
 */
#include "platform/RecordingKeySynth.h"

bool RecordingKeySynth::Begin(QString* why) {
    if (!failure_.isEmpty()) {
        if (why)
            *why = failure_;
        return false;
    }
    log_->append(QStringLiteral("begin"));
    return true;
}

void RecordingKeySynth::PressKey(Key key) { log_->append(QStringLiteral("key %1").arg(static_cast<int>(key))); }

void RecordingKeySynth::TypeCharacter(char32_t character, bool shift) {
    // A character above U+FFFF becomes two UTF-16 units here.
    const QString text = QString::fromUcs4(&character, 1);
    log_->append(QStringLiteral("char ") + text + (shift ? QStringLiteral(" shift") : QString()));
}

void RecordingKeySynth::ReleaseModifier(Modifier modifier) {
    log_->append(QStringLiteral("up %1").arg(static_cast<int>(modifier)));
}

void RecordingKeySynth::End() { log_->append(QStringLiteral("end")); }
