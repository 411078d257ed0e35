#include "keystrokes/XTestKeySynth.h"

#include "keystrokes/KeySynthSignals.h"

#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <QtGlobal>

#include "keystrokes/FocusTarget.h"
#include "keystrokes/KeyMap.h"
#include "keystrokes/KeystrokeProcess.h"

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

// A spare key code given a character for this run.
struct LentKey {
    KeySym sym = NoSymbol;
    KeyCode code = 0;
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

// The keystroke process ended in the middle of a run (killed, or its
// connection to the display broke).
QString KeystrokesEndedText() {
    return QStringLiteral("Auto-complete stopped: its keystroke process ended. Nothing more was typed.");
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
    std::vector<KeyCode> spareKeys;
    std::vector<LentKey> lent;
    KeystrokeProcess keys;

    // The focus and keyboard of the keystroke process's last answer; false
    // when it is gone.
    bool Take(const std::optional<KeyReply>& reply, Window* focus) {
        if (!reply)
            return false;
        now = reply->now;
        *focus = reply->focus;
        return true;
    }

    ~State() {
        keys.Stop();
        target.reset();
        if (display)
            XCloseDisplay(display);
    }

    // ---- spare key codes

    void MapSpare(KeyCode code, KeySym sym) {
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(display, code, 2, both, 1);
        XSync(display, False);
    }

    // A spare key carrying the keysym at its only level; null when there is
    // none. May wait for the target to take the last key of a reused one.
    LentKey* Lend(KeySym sym) {
        for (LentKey& key : lent)
            if (key.sym == sym)
                return &key;
        if (!spareKeys.empty()) {
            lent.push_back(LentKey{sym, spareKeys.back(), Clock::time_point{}});
            spareKeys.pop_back();
            MapSpare(lent.back().code, sym);
            return &lent.back();
        }
        if (lent.empty())
            return nullptr;
        // Every spare key is busy: the one used longest ago changes meaning,
        // once the target has had time to take its last key.
        LentKey& idlest = *std::min_element(lent.begin(), lent.end(),
                                            [](const LentKey& a, const LentKey& b) { return a.lastUse < b.lastUse; });
        WaitUntil(idlest.lastUse + kSettleTime);
        idlest.sym = sym;
        MapSpare(idlest.code, sym);
        return &idlest;
    }

    // Any spare key code can carry any keysym, lent or not yet.
    bool CanLend() const { return !spareKeys.empty() || !lent.empty(); }

    void GiveBackSpareKeys() {
        if (lent.empty())
            return;
        Clock::time_point lastUse{};
        for (const LentKey& key : lent)
            lastUse = std::max(lastUse, key.lastUse);
        WaitUntil(lastUse + kGiveBackTime);
        for (const LentKey& key : lent) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, key.code, 2, none, 1);
        }
        XSync(display, False);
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
    PreparedKey PrepareStroke(const std::vector<KeySym>& candidates, LentKey** lentKey) {
        PreparedKey key(now);
        std::optional<Placement> placement = map.Place(candidates, now.group);
        if (!placement)
            if (LentKey* spare = Lend(candidates.front())) {
                *lentKey = spare;
                placement = Placement{KeyStroke{spare->code, 0}, now.group};
            }
        if (!placement)
            return key;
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
        return key;
    }

    // Releases of the keys bound to these modifiers that are down now.
    PreparedKey PrepareRelease(const std::vector<int>& indexes) {
        PreparedKey key(now);
        char down[32] = {};
        XQueryKeymap(display, down);
        for (int index : indexes)
            for (KeyCode code : map.ModifierKeys(index))
                if (down[code / 8] & (1 << (code % 8)))
                    key.Add(KeyStep::Kind::Up, code);
        return key;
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
    if (!first)
        return fail(QStringLiteral("Auto-complete could not start its keystroke process. Nothing was typed."));
    state->now = first->now;
    if (!state->map.Read(state->display, state->now.group))
        return fail(QStringLiteral("Auto-complete could not read the keyboard map. Nothing was typed."));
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
        return Refuse(KeystrokesEndedText());
    if (d_->now.CapsLock())
        return Refuse(CapsLockText());
    const QString problem = d_->target->Check(focus);
    return problem.isEmpty() || Refuse(problem);
}

// The keystroke process holds the server from the focus question to the
// key's last event (keystrokes/KeystrokeServer), so nothing can move the
// focus in between. Everything else is worked out here before: when the
// keyboard changed meanwhile (its state events came with the answer) or the
// focus went to another window of the target, nothing was sent and the key
// is worked out again.
bool XTestKeySynth::SendToTarget(const std::function<PreparedKey()>& prepare) {
    int focusTries = 0;
    while (Usable()) {
        if (d_->now.CapsLock())
            return Refuse(CapsLockText());
        PreparedKey key = prepare();
        key.focus = d_->target->Focus();
        Window focus = None;
        std::optional<KeyReply> reply;
        {
            KeySynthSignals::OneKey oneKey;
            reply = d_->keys.Ask(key);
        }
        explicit_bzero(key.steps, key.count * sizeof(KeyStep));
        if (!d_->Take(reply, &focus))
            return Refuse(KeystrokesEndedText());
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
    LentKey* lentKey = nullptr;
    if (!SendToTarget([&] { return d_->PrepareStroke(candidates, &lentKey); }))
        return false;
    if (lentKey)
        lentKey->lastUse = Clock::now();
    Pause(keyDelayMs_);
    return true;
}

bool XTestKeySynth::CanType(char32_t character) {
    if (character == U'\r')
        return true;
    if (!d_ || !HasKeySym(character))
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
    d_.reset();
    KeySynthSignals::RunEnded(this);
}
