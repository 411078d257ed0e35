#pragma once

#include <QString>

#include <functional>
#include <memory>

// Synthetic keystrokes into whichever application has the keyboard: "type
// this character", "press this key". One object serves one auto-complete
// run: Begin reads the keyboard as it is at that moment (the user may have
// switched layouts since the last run), End puts back anything the run
// changed.
class KeySynth {
public:
    // Keys pressed by name. The values are the key codes the command scripts
    // were first written against; the recording back end reports them.
    enum class Key { Return = 36, Tab = 48, Space = 49 };
    // Modifier keys released before a field value is typed, with their codes.
    enum class Modifier { Shift = 56, Option = 58, Command = 55, Control = 59 };

    virtual ~KeySynth();

    // Prepares a run. False, with a sentence for the user in *why, when no
    // keystroke can reach another application (no X display, for instance).
    [[nodiscard]] virtual bool Begin(QString* why) = 0;
    // One press and release of a named key.
    virtual void PressKey(Key key) = 0;
    // Types one character. `shift` is the player's request to hold Shift;
    // back ends that know the keyboard map type the character as it is, with
    // whatever modifiers the map needs for it.
    virtual void TypeCharacter(char32_t character, bool shift) = 0;
    // Lets go of a modifier key that may still be held.
    virtual void ReleaseModifier(Modifier modifier) = 0;
    // Ends the run; restores whatever Begin or the typing changed.
    virtual void End() = 0;

    // A new back end for one run: the X11 one unless a test installed its own.
    static std::unique_ptr<KeySynth> Make();
    // Tests install a factory (an empty one restores the default).
    static void SetFactory(std::function<std::unique_ptr<KeySynth>()> factory);
};
