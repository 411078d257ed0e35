/*
 * Turns a tab-separated command script into keystrokes for one entry. SetEntry loads the entry's
 * field names, values, file and notes. Play then resets the run's state and refuses to start under
 * Caps Lock, without the keyboard, or when any character cannot be typed; otherwise it hands each
 * token to Parse. Keywords press keys or call the window's hooks, field references release held
 * modifiers and type a value, and anything else is typed as it stands. Each key result passes
 * through Sent, which records the first reason for stopping, and Play checks Stopped after every
 * token.
 */
#include "autofill/CommandPlayer.h"

#include "core/Globals.h"
#include "data/Entry.h"
#include "keystrokes/KeyboardState.h"

namespace {

// Characters of a field value typed with Shift held, as the scripts have
// always been played.
const QString& ShiftSet() {
    // Built once. A field value's character found here is sent with the shift flag, so "A" is
    // shifted and "a" is not.
    static const QString set = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ!@\u00a3$%^&*()_+}{|\":?><~\u00b1");
    return set;
}

// Matches the whole token and ignores case: "tab" is a keyword, while "TABS" is typed as text.
bool IsKeyword(const QString& token, const char* keyword) {
    return token.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// "<>" counts as a reference with an empty name; a lone "<" is literal text.
bool IsFieldReference(const QString& token) {
    return token.size() >= 2 && token.startsWith(QLatin1Char('<')) && token.endsWith(QLatin1Char('>'));
}

}  // namespace

// keys_ is a reference, so the KeySynth must outlive the player.
CommandPlayer::CommandPlayer(KeySynth& keys, Hooks hooks) : keys_(keys), hooks_(std::move(hooks)) {}

// For example "\tTAB\t\tabc" gives "TAB" and "abc": leading or doubled tabs add no empty token.
QStringList CommandPlayer::Tokens(const QString& script) { return script.split(QLatin1Char('\t'), Qt::SkipEmptyParts); }

void CommandPlayer::SetEntry(const Entry& entry) {
    // Names and values are paired by position. A name with no value at its index reads as an empty
    // string, through QList::value.
    fieldNames_ = entry.FieldName.split(Globals::EndOfLine);
    fieldValues_ = entry.FieldValue.split(Globals::EndOfLine);
    file_ = entry.File;
    notes_ = entry.Notes;
}

QString CommandPlayer::UntypableText(char32_t character) {
    // Hex of at least four digits in upper case: 0xE9 gives "U+00E9", 0x1F600 gives "U+1F600".
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(character), 4, 16, QLatin1Char('0')).toUpper();
    // A printable character is also shown in quotes before its code; any other is shown by the
    // code alone.
    const QString named = QChar::isPrint(character) ? QStringLiteral("\u201c") + QString::fromUcs4(&character, 1) +
                                                          QStringLiteral("\u201d (") + code + QLatin1Char(')')
                                                    : code;
    return QStringLiteral("Auto-complete cannot type the character ") + named +
           QStringLiteral(": no key of this keyboard gives it. Nothing was typed.");
}

void CommandPlayer::Play(const QString& script) {
    if (script.isEmpty())
        return;
    dontClose_ = false;
    stopReason_.clear();
    // Cleared here so that an abort left over from an earlier run does not stop this one.
    Globals::AbortParsing = false;
    // Either check sets stopReason_ when it fails, so the caller can read why nothing was sent.
    if (!ReadyToType() || !AllTypable(script))
        return;
    for (const QString& token : Tokens(script)) {
        Parse(token);
        if (Stopped())
            return;
    }
}

// Caps Lock would invert every letter; a window that lost the keyboard would
// get the rest of the entry.
bool CommandPlayer::ReadyToType() {
    if (KeyboardState::CapsLockOn()) {
        stopReason_ = KeySynth::CapsLockText();
        return false;
    }
    // A false answer gets the back end's refusal as the stop reason, through Sent.
    return Sent(keys_.TargetHasKeyboard());
}

// Every character the run would type, checked before the first is sent: a
// run that cannot end must not begin.
bool CommandPlayer::AllTypable(const QString& script) {
    QString characters;
    for (const QString& token : Tokens(script)) {
        // Mirrors Parse: keywords that type a character add it, and the other keywords add
        // nothing.
        if (IsKeyword(token, "ENTER"))
            characters += QLatin1Char('\n');
        else if (IsKeyword(token, "TAB"))
            characters += QLatin1Char('\t');
        else if (IsKeyword(token, "SPACE"))
            characters += QLatin1Char(' ');
        else if (IsKeyword(token, "PAUSE") || IsKeyword(token, "EXPAND") || IsKeyword(token, "DONTCLOSE"))
            continue;
        else if (IsFieldReference(token))
            characters += FieldValue(token.mid(1, token.size() - 2).toUpper(), false);
        else
            characters += token;
    }
    for (char32_t character : characters.toUcs4())
        if (!keys_.CanType(character)) {
            stopReason_ = UntypableText(character);
            return false;
        }
    return true;
}

bool CommandPlayer::Sent(bool sent) {
    // Keeps the first reason, so a later failure does not replace why the run stopped.
    if (!sent && stopReason_.isEmpty())
        stopReason_ = keys_.Refusal();
    return sent;
}

void CommandPlayer::Parse(const QString& token) {
    if (token.isEmpty())
        return;
    if (IsKeyword(token, "ENTER")) {
        (void)Sent(keys_.PressKey(KeySynth::Key::Return));
    } else if (IsKeyword(token, "TAB")) {
        (void)Sent(keys_.PressKey(KeySynth::Key::Tab));
    } else if (IsKeyword(token, "SPACE")) {
        (void)Sent(keys_.PressKey(KeySynth::Key::Space));
    } else if (IsKeyword(token, "PAUSE")) {
        // A hook may be empty; each one is called only when it is set.
        if (hooks_.Pause)
            hooks_.Pause();
        // The user may have done anything meanwhile.
        if (!Globals::AbortParsing)
            (void)ReadyToType();
    } else if (IsKeyword(token, "EXPAND")) {
        if (hooks_.Expand)
            hooks_.Expand();
    } else if (IsKeyword(token, "DONTCLOSE")) {
        // Set only once this token is reached, so a run stopped earlier reports false.
        dontClose_ = true;
    } else if (IsFieldReference(token)) {
        // Upper-cased so that "<username>" finds a field named "Username".
        PlayFieldReference(token.mid(1, token.size() - 2).toUpper());
    } else {
        TypeLiteral(token);
    }
}

QString CommandPlayer::FieldValue(const QString& upperName, bool turns) {
    // FILE and NOTES are checked first, so a field with either name can never be reached by
    // reference.
    if (upperName == QLatin1String("FILE"))
        return file_;
    if (upperName == QLatin1String("NOTES"))
        return notes_;
    // The first field always takes part, so an empty name can match an
    // empty first field.
    for (int i = 0; i < fieldNames_.size(); ++i) {
        if (fieldNames_.at(i).toUpper() == upperName)
            return fieldValues_.value(i);
        // Turn runs once for each field passed over: finding the third name runs two turns.
        if (turns)
            Turn();
    }
    return QString();
}

void CommandPlayer::PlayFieldReference(const QString& name) {
    const QString value = FieldValue(name, true);
    // A modifier still held from the click on "Auto-complete" would change
    // every character typed.
    for (KeySynth::Modifier modifier : {KeySynth::Modifier::Shift, KeySynth::Modifier::Option,
                                        KeySynth::Modifier::Command, KeySynth::Modifier::Control})
        if (!Sent(keys_.ReleaseModifier(modifier)))
            return;
    // The value was read before the modifiers were released, and its turns ran during the lookup.
    TypeValue(value);
}

void CommandPlayer::TypeValue(const QString& value) {
    for (char32_t character : value.toUcs4()) {
        // Membership in ShiftSet alone decides the shift flag.
        const bool shift = ShiftSet().contains(QString::fromUcs4(&character, 1));
        if (!Sent(keys_.TypeCharacter(character, shift)))
            return;
        Turn();
        // Closing the window meanwhile stops the run at once.
        if (Stopped())
            return;
    }
}

void CommandPlayer::TypeLiteral(const QString& text) {
    // Literal text is always sent without the shift flag, and it runs no turns between characters.
    for (char32_t character : text.toUcs4())
        if (!Sent(keys_.TypeCharacter(character, false)))
            return;
}

void CommandPlayer::Turn() {
    if (hooks_.Turn)
        hooks_.Turn();
}

// A run ends when AbortParsing is set by the user or by closing the window, or when a failed key
// has set stopReason_.
bool CommandPlayer::Stopped() const { return Globals::AbortParsing || !stopReason_.isEmpty(); }
