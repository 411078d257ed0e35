#include "keystrokes/KeySynth.h"

#include "keystrokes/XTestKeySynth.h"

#include <utility>

namespace {

std::function<std::unique_ptr<KeySynth>()>& Factory() {
    static std::function<std::unique_ptr<KeySynth>()> factory;
    return factory;
}

struct NoteState {
    QString untold;
    bool told = false;
};

NoteState& Notes() {
    static NoteState notes;
    return notes;
}

}  // namespace

KeySynth::~KeySynth() = default;

bool KeySynth::Refuse(const QString& why) {
    if (refusal_.isEmpty())
        refusal_ = why;
    return false;
}

QString KeySynth::FocusMovedText() {
    return QStringLiteral(
        "Auto-complete stopped: another window has the keyboard now, not the window it was typing into. "
        "Nothing more was typed.");
}

QString KeySynth::TargetGoneText() {
    return QStringLiteral("Auto-complete stopped: the window it was typing into has closed. Nothing more was typed.");
}

QString KeySynth::NoTargetText() {
    return QStringLiteral(
        "No window has the keyboard, so auto-complete has nowhere to type. Click into the form to fill in, "
        "then click Auto-complete again. Nothing was typed.");
}

QString KeySynth::OwnWindowText() {
    return QStringLiteral(
        "Auto-complete did not start: one of this program's own windows has the keyboard, and it types only into "
        "other applications. "
        "Click into the form to fill in, then click Auto-complete again. Nothing was typed.");
}

// Caps Lock would invert every letter still to come.
QString KeySynth::CapsLockText() { return QStringLiteral("CAPSLOCK is on, auto-complete will not work correctly."); }

QString KeySynth::EndingText() {
    return QStringLiteral("Auto-complete stopped: the program is being ended. Nothing more was typed.");
}

// A stopped helper would hold the whole display at the next key: it is ended
// at once, and the user is told why the typing stopped.
QString KeySynth::HelperStoppedText() {
    return QStringLiteral(
        "Auto-complete stopped: its typing helper was suspended, so it was ended to keep the desktop "
        "responding. Nothing more was typed.");
}

// Pages that can be written to the disk can hold typed values there, and a
// key's grab may wait for them to be read back.
QString KeySynth::MemoryUnlockedText() {
    return QStringLiteral("The locked-memory limit is too low: typed values may be swapped to disk.");
}

void KeySynth::Note(const QString& text) {
    NoteState& notes = Notes();
    if (!notes.told && notes.untold.isEmpty())
        notes.untold = text;
}

QString KeySynth::UntoldNote() {
    NoteState& notes = Notes();
    if (notes.untold.isEmpty())
        return {};
    notes.told = true;
    return std::exchange(notes.untold, QString());
}

std::unique_ptr<KeySynth> KeySynth::Make() {
    if (Factory())
        return Factory()();
    return std::make_unique<XTestKeySynth>();
}

void KeySynth::SetFactory(std::function<std::unique_ptr<KeySynth>()> factory) { Factory() = std::move(factory); }
