#pragma once

#include "platform/KeySynth.h"

#include <QString>
#include <QStringList>

#include <functional>

struct Entry;

// Plays an entry's auto-complete commands as keystrokes. A script is a row
// of tokens, each ended or begun by tabs; a token is a keyword (TAB, ENTER,
// SPACE, PAUSE, EXPAND, DONTCLOSE, in any letter case), a field reference
// ("<Username>", "<File>", "<Notes>") or text typed as it stands.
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
    // set (by Abort at a pause, or by closing the window meanwhile).
    void Play(const QString& script);
    // Plays one token.
    void Parse(const QString& token);

    // A DONTCLOSE was played in this run.
    bool DontClose() const { return dontClose_; }

private:
    void PlayFieldReference(const QString& name);
    QString FieldValue(const QString& upperName);
    void TypeValue(const QString& value);
    void TypeLiteral(const QString& text);
    void Turn();
    static bool Stopped();

    KeySynth& keys_;
    Hooks hooks_;
    QStringList fieldNames_;
    QStringList fieldValues_;
    QString file_;
    QString notes_;
    bool dontClose_ = false;
};
