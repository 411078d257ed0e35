#include "autofill/CommandPlayer.h"

#include "core/Globals.h"
#include "data/Entry.h"

namespace {

// Characters of a field value typed with Shift held, as the scripts have
// always been played.
const QString& ShiftSet() {
    static const QString set = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ!@\u00a3$%^&*()_+}{|\":?><~\u00b1");
    return set;
}

bool IsKeyword(const QString& token, const char* keyword) {
    return token.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

}  // namespace

CommandPlayer::CommandPlayer(KeySynth& keys, Hooks hooks) : keys_(keys), hooks_(std::move(hooks)) {}

QStringList CommandPlayer::Tokens(const QString& script) { return script.split(QLatin1Char('\t'), Qt::SkipEmptyParts); }

void CommandPlayer::SetEntry(const Entry& entry) {
    fieldNames_ = entry.FieldName.split(Globals::EndOfLine);
    fieldValues_ = entry.FieldValue.split(Globals::EndOfLine);
    file_ = entry.File;
    notes_ = entry.Notes;
}

void CommandPlayer::Play(const QString& script) {
    if (script.isEmpty())
        return;
    dontClose_ = false;
    Globals::AbortParsing = false;
    for (const QString& token : Tokens(script)) {
        Parse(token);
        if (Stopped())
            return;
    }
}

void CommandPlayer::Parse(const QString& token) {
    if (token.isEmpty())
        return;
    if (IsKeyword(token, "ENTER")) {
        keys_.PressKey(KeySynth::Key::Return);
    } else if (IsKeyword(token, "TAB")) {
        keys_.PressKey(KeySynth::Key::Tab);
    } else if (IsKeyword(token, "SPACE")) {
        keys_.PressKey(KeySynth::Key::Space);
    } else if (IsKeyword(token, "PAUSE")) {
        if (hooks_.Pause)
            hooks_.Pause();
    } else if (IsKeyword(token, "EXPAND")) {
        if (hooks_.Expand)
            hooks_.Expand();
    } else if (IsKeyword(token, "DONTCLOSE")) {
        dontClose_ = true;
    } else if (token.size() >= 2 && token.startsWith(QLatin1Char('<')) && token.endsWith(QLatin1Char('>'))) {
        PlayFieldReference(token.mid(1, token.size() - 2).toUpper());
    } else {
        TypeLiteral(token);
    }
}

QString CommandPlayer::FieldValue(const QString& upperName) {
    if (upperName == QLatin1String("FILE"))
        return file_;
    if (upperName == QLatin1String("NOTES"))
        return notes_;
    // The first field always takes part, so an empty name can match an
    // empty first field.
    for (int i = 0; i < fieldNames_.size(); ++i) {
        if (fieldNames_.at(i).toUpper() == upperName)
            return fieldValues_.value(i);
        Turn();
    }
    return QString();
}

void CommandPlayer::PlayFieldReference(const QString& name) {
    const QString value = FieldValue(name);
    // A modifier still held from the click on "Auto-complete" would change
    // every character typed.
    keys_.ReleaseModifier(KeySynth::Modifier::Shift);
    keys_.ReleaseModifier(KeySynth::Modifier::Option);
    keys_.ReleaseModifier(KeySynth::Modifier::Command);
    keys_.ReleaseModifier(KeySynth::Modifier::Control);
    TypeValue(value);
}

void CommandPlayer::TypeValue(const QString& value) {
    for (char32_t character : value.toUcs4()) {
        const bool shift = ShiftSet().contains(QString::fromUcs4(&character, 1));
        keys_.TypeCharacter(character, shift);
        Turn();
        // Closing the window meanwhile stops the run at once.
        if (Stopped())
            return;
    }
}

void CommandPlayer::TypeLiteral(const QString& text) {
    for (char32_t character : text.toUcs4())
        keys_.TypeCharacter(character, false);
}

void CommandPlayer::Turn() {
    if (hooks_.Turn)
        hooks_.Turn();
}

bool CommandPlayer::Stopped() { return Globals::AbortParsing; }
