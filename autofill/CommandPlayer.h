#pragma once

#include "keystrokes/KeySynth.h"

#include <QString>
#include <QStringList>

#include <functional>

struct Entry;

// Plays an entry's auto-complete commands as keystrokes. A script is a row
// of tokens, each ended or begun by tabs; a token is a keyword (TAB, ENTER,
// SPACE, PAUSE, EXPAND, DONTCLOSE, in any letter case), a field reference
// ("<Username>", "<File>", "<Notes>") or text typed as it stands.
//
// A run sends nothing while Caps Lock is on (checked before the first key
// and after each pause), nothing when one of its characters cannot be typed
// at all (every character is checked before the first key), and nothing more
// once the window it types into has lost the keyboard (the key back end
// checks before every key, and the player after each pause). StopReason then
// says why, for the user.
class CommandPlayer {
public:
    // What the player needs of the window it runs in.
    struct Hooks {
        std::function<void()> Pause;   // waits for the user; sets Globals::AbortParsing
        std::function<void()> Expand;  // shows the window's large form
        std::function<void()> Turn;    // lets pending events run once
    };

    CommandPlayer(KeySynth& keys, Hooks hooks);

    // The tokens of a script in playing order; empty pieces are dropped.
    static QStringList Tokens(const QString& script);

    // The row whose values field references type.
    void SetEntry(const Entry& entry);
    // Plays every token until the last, or until Globals::AbortParsing is
    // set (by Abort at a pause, or by closing the window meanwhile), or
    // until the run must stop (StopReason).
    void Play(const QString& script);
    // Plays one token.
    void Parse(const QString& token);

    // A DONTCLOSE was played in this run.
    bool DontClose() const { return dontClose_; }
    // Why the last run stopped before its end, for the user; empty when it
    // ran to its end or the user aborted it.
    QString StopReason() const { return stopReason_; }

    static QString UntypableText(char32_t character);

private:
    [[nodiscard]] bool ReadyToType();
    [[nodiscard]] bool AllTypable(const QString& script);
    [[nodiscard]] bool Sent(bool sent);
    void PlayFieldReference(const QString& name);
    QString FieldValue(const QString& upperName, bool turns);
    void TypeValue(const QString& value);
    void TypeLiteral(const QString& text);
    void Turn();
    bool Stopped() const;

    KeySynth& keys_;
    Hooks hooks_;
    QStringList fieldNames_;
    QStringList fieldValues_;
    QString file_;
    QString notes_;
    bool dontClose_ = false;
    QString stopReason_;
};
