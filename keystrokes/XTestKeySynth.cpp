#include "keystrokes/XTestKeySynth.h"

#include "keystrokes/KeySynthSignals.h"

#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <QtGlobal>

#include "keystrokes/FocusTarget.h"
#include "keystrokes/KeyMap.h"
#include "keystrokes/KeystrokeProcess.h"
#include "keystrokes/LentKey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Time the target application gets to take a key typed through a spare key
// code before that key code changes meaning: an application that reads the
// keyboard map only when it handles the map's change notice would otherwise
// read the key with the new meaning. Counted from the key's last use, so a
// key code that has been idle that long is reused at once.
constexpr auto kSettleTime = std::chrono::milliseconds(150);

// The same for the spare key codes given back at the end of a run. Nothing
// waits on that but the run's own end, so the target gets far longer: a
// starved target that reads the map only after the key codes went back
// reads its last lent keys as nothing at all.
constexpr auto kGiveBackTime = std::chrono::milliseconds(1000);

// How often one key is tried again when the focus has moved to another
// window of the target between the look before the key and the key.
constexpr int kFocusTries = 8;

// A spare key code given a character for this run, and when it was last typed.
struct Loan {
    LentKey key;
    Clock::time_point lastUse;
};

// The keysym a character is stored under in keyboard maps: Latin-1 ones are
// their own code, the euro sign has its own, the rest use the Unicode range.
KeySym PrimaryKeySym(char32_t character) {
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return static_cast<KeySym>(character);
    return static_cast<KeySym>(0x01000000 | character);
}

std::vector<KeySym> CandidateKeySyms(char32_t character) {
    switch (character) {
    case U'\n':
        return {XK_Return};
    case U'\t':
        return {XK_Tab};
    case 0x20ac:
        return {XK_EuroSign, PrimaryKeySym(character)};
    default:
        return {PrimaryKeySym(character)};
    }
}

// Characters that no key can stand for: control codes other than line feed
// and tab, surrogate halves, non-characters and code points beyond Unicode.
bool HasKeySym(char32_t character) {
    if (character == U'\n' || character == U'\t')
        return true;
    if (character < 0x20 || (character >= 0x7f && character < 0xa0))
        return false;
    if (character >= 0xd800 && character <= 0xdfff)
        return false;
    if ((character & 0xfffe) == 0xfffe || (character >= 0xfdd0 && character <= 0xfdef))
        return false;
    return character <= 0x10ffff;
}

// The keystroke process went in the middle of a run.
QString KeystrokesGoneText(KeystrokeProcess::Ending ending) {
    switch (ending) {
    case KeystrokeProcess::Ending::Stopped:
        return KeySynth::HelperStoppedText();
    case KeystrokeProcess::Ending::Unwatched:
        return QStringLiteral(
            "Auto-complete stopped: it could not keep watch over its typing helper, so it ended the helper. "
            "Nothing more was typed.");
    case KeystrokeProcess::Ending::Ended:
        break;
    }
    // Killed, or its connection to the display broke.
    return QStringLiteral("Auto-complete stopped: its keystroke process ended. Nothing more was typed.");
}

QString MapUnreadableText() {
    return QStringLiteral("Auto-complete could not read the keyboard map. Nothing more was typed.");
}

// The map loaded in the middle of the run has no key for the next
// character, and no spare key code to lend it.
QString NoKeyText() {
    return QStringLiteral(
        "Auto-complete stopped: the keyboard map changed, and no key of it gives the next character. "
        "Nothing more was typed.");
}

KeySym KeySymOf(KeySynth::Key key) {
    switch (key) {
    case KeySynth::Key::Return:
        return XK_Return;
    case KeySynth::Key::Tab:
        return XK_Tab;
    case KeySynth::Key::Space:
        return XK_space;
    }
    return XK_space;
}

void Pause(int milliseconds) {
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void WaitUntil(Clock::time_point moment) {
    const auto now = Clock::now();
    if (moment > now)
        QThread::usleep(
            static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::microseconds>(moment - now).count()));
}

// The top-level windows of this program that exist on the display.
std::vector<Window> OwnWindows() {
    std::vector<Window> own;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return own;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle())
            own.push_back(static_cast<Window>(window->winId()));
    return own;
}

}  // namespace

// One key's events, worked out before the server is grabbed, for the
// keyboard as the keystroke process last saw it.
struct XTestKeySynth::PreparedKey : KeyRequest {
    explicit PreparedKey(const KeyboardNow& keyboard) {
        kind = Kind::Send;
        basis = keyboard;
    }
    void Add(KeyStep::Kind stepKind, unsigned value) {
        if (count < kMaxSteps)
            steps[count++] = KeyStep{stepKind, value};
    }
};

struct XTestKeySynth::State {
    Display* display = nullptr;
    KeyboardNow now;
    std::unique_ptr<FocusTarget> target;
    KeyMap map;
    unsigned mapRead = 0;  // the map changes the keystroke process had seen when `map` was read
    std::vector<KeyCode> spareKeys;
    std::vector<Loan> lent;
    KeystrokeProcess keys;
    QString problem;              // why the last key could not be worked out
    bool memoryUnlocked = false;  // the keystroke process said its memory is not all locked

    // The focus and keyboard of the keystroke process's last answer; false
    // when it is gone.
    bool Take(const std::optional<KeyReply>& reply, Window* focus) {
        if (!reply)
            return false;
        now = reply->now;
        *focus = reply->focus;
        memoryUnlocked = memoryUnlocked || reply->memoryUnlocked;
        return true;
    }

    ~State() {
        keys.Stop();
        target.reset();
        if (display)
            XCloseDisplay(display);
    }

    // Reads the keyboard map again when the keystroke process has seen it
    // change since it was read: a layout loaded (setxkbmap, an input
    // method), or a key code lent. A loaded map owns every key code, lent
    // ones too: those are the run's no more. False when no map can be read.
    bool ReadMapIfChanged() {
        if (now.mapChanges == mapRead)
            return true;
        if (!map.Read(display, now.group))
            return false;
        mapRead = now.mapChanges;
        std::erase_if(lent, [this](const Loan& loan) { return !loan.key.StillLent(display); });
        spareKeys = map.SpareKeys();
        return true;
    }

    // ---- spare key codes

    // A spare key newly given the keysym at its only level; none (and why in
    // `problem`) when there is none, or the keystroke process has gone. May
    // wait for the target to take the last key of a reused one.
    std::optional<KeyCode> Lend(KeySym sym) {
        Loan* loan = nullptr;
        std::optional<LentKey> replaced;
        if (!spareKeys.empty()) {
            lent.push_back(Loan{LentKey(spareKeys.back(), sym), Clock::time_point{}});
            spareKeys.pop_back();
            loan = &lent.back();
        } else if (!lent.empty()) {
            // Every spare key is busy: the one used longest ago changes
            // meaning, once the target has had time to take its last key.
            loan = &*std::min_element(lent.begin(), lent.end(),
                                      [](const Loan& a, const Loan& b) { return a.lastUse < b.lastUse; });
            WaitUntil(loan->lastUse + kSettleTime);
            replaced = loan->key;
            loan->key = LentKey(loan->key.Code(), sym);
        } else {
            problem = NoKeyText();
            return std::nullopt;
        }
        // Written down here before the keystroke process changes the map:
        // whichever of the two outlives the other gives it back.
        const KeyCode code = loan->key.Code();
        KeyRequest request;
        request.kind = KeyRequest::Kind::Lend;
        request.count = 1;
        request.steps[0] = KeyStep{KeyStep::Kind::Lend, code, static_cast<std::uint32_t>(sym)};
        Window focus = None;
        if (!Take(keys.Ask(request), &focus)) {
            // Gone before or after it changed the key code: either keysym
            // may be on it now.
            if (replaced)
                lent.push_back(Loan{*replaced, Clock::time_point{}});
            problem = KeystrokesGoneText(keys.WhyGone());
            return std::nullopt;
        }
        if (!ReadMapIfChanged()) {
            problem = MapUnreadableText();
            return std::nullopt;
        }
        if (LoanOf(code))
            return code;
        problem = NoKeyText();  // a map loaded meanwhile took the key code back
        return std::nullopt;
    }

    Loan* LoanOf(KeyCode code) {
        for (Loan& loan : lent)
            if (loan.key.Code() == code)
                return &loan;
        return nullptr;
    }

    // Any spare key code can carry any keysym, lent or not yet.
    bool CanLend() const { return !spareKeys.empty() || !lent.empty(); }

    // Through the keystroke process while it runs; when it has gone (killed
    // for a stop), here.
    void GiveBackSpareKeys() {
        if (lent.empty())
            return;
        Clock::time_point lastUse{};
        for (const Loan& loan : lent)
            lastUse = std::max(lastUse, loan.lastUse);
        WaitUntil(lastUse + kGiveBackTime);
        KeyRequest request;
        request.kind = KeyRequest::Kind::GiveBack;
        if (!keys.Running() || !keys.Ask(request)) {
            for (const Loan& loan : lent)
                loan.key.GiveBack(display);
            XSync(display, False);
        }
        lent.clear();
    }

    // ---- a key's events

    // The stroke of a keysym on the keyboard as it is now: in the group in
    // force, or in another one locked for this stroke alone (the group change
    // travels with the keys: the server stamps each key event with the group
    // in force when it handles it, in request order), with the modifiers its
    // level needs that are not held already, released again right after it.
    // A keysym no group has goes through a spare key code (lent here, which
    // may wait).
    // None, with the reason in `problem`, when no key gives it.
    std::optional<PreparedKey> PrepareStroke(const std::vector<KeySym>& candidates, std::optional<KeyCode>* lentCode) {
        std::optional<Placement> placement;
        *lentCode = std::nullopt;
        for (const Loan& loan : lent)
            if (loan.key.Sym() == candidates.front()) {
                *lentCode = loan.key.Code();
                placement = Placement{KeyStroke{loan.key.Code(), 0}, now.group};
            }
        if (!placement)
            placement = map.Place(candidates, now.group);
        if (!placement) {
            *lentCode = Lend(candidates.front());
            if (!*lentCode)
                return std::nullopt;
            placement = Placement{KeyStroke{**lentCode, 0}, now.group};
        }
        // For the keyboard as it is now, after a loan too.
        PreparedKey key(now);
        const bool switched = placement->group != now.group;
        if (switched)
            key.Add(KeyStep::Kind::LockGroup, static_cast<unsigned>(placement->group));
        std::vector<KeyCode> pressed;
        const unsigned mods = placement->stroke.mods;
        if ((mods & ShiftMask) && !(now.mods & ShiftMask) && map.ShiftKey())
            pressed.push_back(map.ShiftKey());
        if ((mods & map.Level3Mask()) && !(now.mods & map.Level3Mask()))
            pressed.push_back(map.Level3Key());
        for (KeyCode modifier : pressed)
            key.Add(KeyStep::Kind::Down, modifier);
        key.Add(KeyStep::Kind::Down, placement->stroke.code);
        key.Add(KeyStep::Kind::Up, placement->stroke.code);
        for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
            key.Add(KeyStep::Kind::Up, *it);
        if (switched)
            key.Add(KeyStep::Kind::LockGroup, static_cast<unsigned>(now.lockedGroup));
        return std::optional<PreparedKey>(key);
    }

    // Releases of the keys bound to these modifiers that are down now.
    std::optional<PreparedKey> PrepareRelease(const std::vector<int>& indexes) {
        PreparedKey key(now);
        char down[32] = {};
        XQueryKeymap(display, down);
        for (int index : indexes)
            for (KeyCode code : map.ModifierKeys(index))
                if (down[code / 8] & (1 << (code % 8)))
                    key.Add(KeyStep::Kind::Up, code);
        return std::optional<PreparedKey>(key);
    }
};

XTestKeySynth::XTestKeySynth() = default;
XTestKeySynth::~XTestKeySynth() { End(); }

bool XTestKeySynth::Begin(QString* why) {
    End();
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return fail(QStringLiteral(
                "Auto-complete cannot type on this Wayland session: it needs an X11 display, and none is "
                "available (DISPLAY is not set). Nothing was typed."));
        return fail(
            QStringLiteral("Auto-complete needs an X11 display, and none is available (DISPLAY is not "
                           "set). Nothing was typed."));
    }
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display)
        return fail(QStringLiteral("Auto-complete could not reach the X11 display \"%1\". Nothing was typed.")
                        .arg(qEnvironmentVariable("DISPLAY")));
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(state->display, &eventBase, &errorBase, &major, &minor))
        return fail(
            QStringLiteral("The X11 display has no XTEST extension, so auto-complete cannot type. "
                           "Nothing was typed."));
    int opcode = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    int xkbEventType = 0;
    if (!XkbQueryExtension(state->display, &opcode, &xkbEventType, &errorBase, &xkbMajor, &xkbMinor))
        return fail(
            QStringLiteral("The X11 display has no keyboard extension (XKB), so auto-complete cannot "
                           "type. Nothing was typed."));
    state->target = std::make_unique<FocusTarget>(state->display);
    switch (state->target->Bind(OwnWindows())) {
    case FocusTarget::Binding::NoWindow:
        return fail(NoTargetText());
    case FocusTarget::Binding::OwnWindow:
        return fail(OwnWindowText());
    case FocusTarget::Binding::Bound:
        break;
    }
    // The keystroke process follows the keyboard from here on; each of its
    // answers tells the group, modifiers and Caps Lock.
    const std::optional<KeyReply> first = state->keys.Start();
    if (!first && state->keys.WhyGone() != KeystrokeProcess::Ending::Ended)
        return fail(KeystrokesGoneText(state->keys.WhyGone()));
    if (!first)
        return fail(QStringLiteral("Auto-complete could not start its keystroke process. Nothing was typed."));
    state->now = first->now;
    if (!state->map.Read(state->display, state->now.group))
        return fail(QStringLiteral("Auto-complete could not read the keyboard map. Nothing was typed."));
    state->mapRead = state->now.mapChanges;
    state->spareKeys = state->map.SpareKeys();
    d_ = std::move(state);
    KeySynthSignals::RunBegan(this);
    return true;
}

bool XTestKeySynth::Usable() {
    if (!Refusal().isEmpty())
        return false;
    if (!d_)
        return Refuse(NoTargetText());
    if (KeySynthSignals::Pending())
        return Refuse(EndingText());
    return true;
}

bool XTestKeySynth::TargetHasKeyboard() {
    if (!Usable())
        return false;
    KeyRequest look;
    Window focus = None;
    if (!d_->Take(d_->keys.Ask(look), &focus))
        return Refuse(KeystrokesGoneText(d_->keys.WhyGone()));
    if (d_->now.CapsLock())
        return Refuse(CapsLockText());
    const QString problem = d_->target->Check(focus);
    return problem.isEmpty() || Refuse(problem);
}

// The keystroke process holds the server from the focus question to the
// key's last event (keystrokes/KeystrokeServer), so nothing can move the
// focus in between. Everything else is worked out here before: when the
// keyboard or its map changed meanwhile (their events came with the answer)
// or the focus went to another window of the target, nothing was sent and
// the key is worked out again, on the map read again if it changed.
bool XTestKeySynth::SendToTarget(const std::function<std::optional<PreparedKey>()>& prepare) {
    int focusTries = 0;
    while (Usable()) {
        if (d_->now.CapsLock())
            return Refuse(CapsLockText());
        if (!d_->ReadMapIfChanged())
            return Refuse(MapUnreadableText());
        std::optional<PreparedKey> prepared = prepare();
        if (!prepared)
            return Refuse(d_->problem);
        PreparedKey& key = *prepared;
        key.focus = d_->target->Focus();
        Window focus = None;
        std::optional<KeyReply> reply;
        {
            KeySynthSignals::OneKey oneKey;
            reply = d_->keys.Ask(key);
        }
        explicit_bzero(key.steps, key.count * sizeof(KeyStep));
        if (!d_->Take(reply, &focus))
            return Refuse(KeystrokesGoneText(d_->keys.WhyGone()));
        if (reply->sent)
            return true;
        if (d_->now.CapsLock())
            return Refuse(CapsLockText());
        if (focus != d_->target->Focus()) {
            const QString problem = d_->target->Check(focus);
            if (!problem.isEmpty())
                return Refuse(problem);
            if (++focusTries == kFocusTries)
                return Refuse(FocusMovedText());
        }
    }
    return false;
}

bool XTestKeySynth::TypeKeySym(const std::vector<KeySym>& candidates) {
    std::optional<KeyCode> lentCode;
    if (!SendToTarget([&] { return d_->PrepareStroke(candidates, &lentCode); }))
        return false;
    if (lentCode)
        if (Loan* loan = d_->LoanOf(*lentCode))
            loan->lastUse = Clock::now();
    Pause(keyDelayMs_);
    return true;
}

bool XTestKeySynth::CanType(char32_t character) {
    if (character == U'\r')
        return true;
    if (!d_ || !HasKeySym(character))
        return false;
    if (!d_->ReadMapIfChanged())
        return false;
    const std::vector<KeySym> candidates = CandidateKeySyms(character);
    return d_->map.Place(candidates, d_->now.group) || d_->CanLend();
}

bool XTestKeySynth::PressKey(Key key) { return TypeKeySym({KeySymOf(key)}); }

bool XTestKeySynth::TypeCharacter(char32_t character, bool /*shift*/) {
    if (character == U'\r' || !HasKeySym(character))
        return TargetHasKeyboard();
    return TypeKeySym(CandidateKeySyms(character));
}

bool XTestKeySynth::ReleaseModifier(Modifier modifier) {
    std::vector<int> indexes;
    switch (modifier) {
    case Modifier::Shift:
        indexes = {ShiftMapIndex};
        break;
    case Modifier::Option:
        indexes = {Mod1MapIndex, Mod5MapIndex};
        break;
    case Modifier::Command:
        indexes = {Mod4MapIndex};
        break;
    case Modifier::Control:
        indexes = {ControlMapIndex};
        break;
    }
    return SendToTarget([&] { return d_->PrepareRelease(indexes); });
}

void XTestKeySynth::End() {
    if (!d_)
        return;
    d_->GiveBackSpareKeys();
    if (d_->memoryUnlocked)
        Note(MemoryUnlockedText());
    d_.reset();
    KeySynthSignals::RunEnded(this);
}
