#pragma once

#include <QString>

#include <functional>
#include <memory>

// Synthetic keystrokes into the window that has the keyboard: "type this
// character", "press this key". One object serves one auto-complete run:
// Begin reads the keyboard as it is at that moment (the user may have
// switched layouts since the last run) and binds the run to the window that
// has the keyboard then; End puts back anything the run changed.
//
// A run types only into that window, never into one of this program's own.
// Every call that would send a key first checks that the window still has
// the keyboard and that Caps Lock is off; when not, nothing is sent, the call
// returns false and Refusal() says why, and every later call refuses too.
class KeySynth {
public:
    // Keys pressed by name. The values are the key codes the command scripts
    // were first written against; the recording back end reports them.
    enum class Key { Return = 36, Tab = 48, Space = 49 };
    // Modifier keys released before a field value is typed, with their codes.
    enum class Modifier { Shift = 56, Option = 58, Command = 55, Control = 59 };

    virtual ~KeySynth();

    // Prepares a run and binds it to the window that has the keyboard. False,
    // with a sentence for the user in *why, when no keystroke can reach
    // another application (no X display, no window with the keyboard).
    [[nodiscard]] virtual bool Begin(QString* why) = 0;
    // Whether the run may still send keys, without sending any: false (and
    // Refusal() says why) when another window has the keyboard now, the
    // window has gone, Caps Lock is on, or the program is being ended.
    [[nodiscard]] virtual bool TargetHasKeyboard() = 0;
    // Whether this character can be typed at all on the keyboard as it is.
    [[nodiscard]] virtual bool CanType(char32_t character) = 0;
    // One press and release of a named key.
    [[nodiscard]] virtual bool PressKey(Key key) = 0;
    // Types one character. `shift` is the player's request to hold Shift;
    // back ends that know the keyboard map type the character as it is, with
    // whatever modifiers the map needs for it. A carriage return types
    // nothing (the line feed of a line end types Return).
    [[nodiscard]] virtual bool TypeCharacter(char32_t character, bool shift) = 0;
    // Lets go of a modifier key that may still be held.
    [[nodiscard]] virtual bool ReleaseModifier(Modifier modifier) = 0;
    // Ends the run; restores whatever Begin or the typing changed.
    virtual void End() = 0;

    // Why the last call refused to send (empty while none has).
    QString Refusal() const { return refusal_; }

    // The sentences a refusal gives the user.
    static QString FocusMovedText();
    static QString TargetGoneText();
    static QString NoTargetText();
    static QString OwnWindowText();
    static QString EndingText();
    static QString CapsLockText();
    static QString HelperStoppedText();
    static QString MemoryUnlockedText();

    // What the runs so far found that stopped none of them but that the
    // user should know (the user's limit on locked memory left the typing
    // helper's memory unlocked), told once in the program's run: the note
    // the first time it is asked for after a run found it, empty ever after
    // and while there is none.
    static QString UntoldNote();

    // A new back end for one run: the X11 one unless a test installed its own.
    static std::unique_ptr<KeySynth> Make();
    // Tests install a factory (an empty one restores the default).
    static void SetFactory(std::function<std::unique_ptr<KeySynth>()> factory);

protected:
    // Records why the run may send no more; always returns false.
    bool Refuse(const QString& why);
    // Keeps a note for UntoldNote, unless the user has been told one.
    static void Note(const QString& text);

private:
    QString refusal_;
};
