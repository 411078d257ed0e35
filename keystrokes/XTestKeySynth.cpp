#include "keystrokes/XTestKeySynth.h"

#include "keystrokes/KeySynthSignals.h"

#include <QThread>
#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Time the target application gets to take a key typed through a spare key
// code before that key code changes meaning: an application that reads the
// keyboard map only when it handles the map's change notice would otherwise
// read the key with the new meaning. Counted from the key's last use, so a
// key code that has been idle that long is reused at once.
constexpr auto kSettleTime = std::chrono::milliseconds(150);

struct KeyStroke {
    KeyCode code = 0;
    unsigned mods = 0;  // real modifier mask the key's level needs
};

// Where a character is on the keyboard map: a key, its modifiers, and the
// layout group that must be active for it.
struct Placement {
    KeyStroke stroke;
    int group = 0;
};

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

int ignoredErrors = 0;
int IgnoreError(Display*, XErrorEvent*) {
    ++ignoredErrors;
    return 0;
}

// Windows of other applications can vanish between two requests; the error
// that gives is an answer here, not a reason to end the program.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(IgnoreError);
    }
    ~XErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace

struct XTestKeySynth::State {
    Display* display = nullptr;
    XkbDescPtr xkb = nullptr;
    Window root = None;
    Atom wmState = None;
    int group = 0;        // the active group when the run began
    int lockedGroup = 0;  // the locked group then, put back after each stroke in another group
    int groupCount = 1;
    KeyCode shiftKey = 0;
    KeyCode level3Key = 0;
    unsigned level3Mask = 0;
    // Modifier index (ShiftMapIndex … Mod5MapIndex) → keys bound to it.
    std::vector<std::vector<KeyCode>> modifierKeys;
    std::vector<KeyCode> spareKeys;  // key codes with no symbols at all
    std::vector<LentKey> lent;
    std::map<KeySym, std::optional<Placement>> placements;  // looked up once per run
    Window target = None;                                   // the top-level window the run types into
    Window focus = None;                                    // the window inside it that had the focus at the last check

    ~State() {
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
        if (display)
            XCloseDisplay(display);
    }

    // ---- the target window

    bool HasWmState(Window window) const {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                              &items, &after, &data);
        if (data)
            XFree(data);
        return status == Success && type != None;
    }

    // The application's top-level window that holds `window`: the one the
    // window manager put WM_STATE on, else the last one below the root.
    Window TopLevelOf(Window window) const {
        Window current = window;
        for (int depth = 0; depth < 64; ++depth) {
            if (HasWmState(current))
                return current;
            Window rootOf = None, parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, current, &rootOf, &parent, &children, &count))
                return None;
            if (children)
                XFree(children);
            if (parent == None || parent == rootOf)
                return current;
            current = parent;
        }
        return None;
    }

    Window FocusWindow() const {
        Window window = None;
        int revertTo = 0;
        XGetInputFocus(display, &window, &revertTo);
        return window;
    }

    bool IsWindow(Window window) const { return window != None && window != PointerRoot && window != root; }

    bool Shown(Window window, bool* overrideRedirect = nullptr) const {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes))
            return false;
        if (overrideRedirect)
            *overrideRedirect = attributes.override_redirect;
        return attributes.map_state == IsViewable;
    }

    // Takes the window that has the keyboard now as the run's target.
    bool BindToFocus() {
        XErrorTrap trap(display);
        const Window window = FocusWindow();
        if (!IsWindow(window))
            return false;
        const Window top = TopLevelOf(window);
        bool overrideRedirect = false;
        // A window the window manager keeps off screen to hold the focus
        // when no application has it is not a target.
        if (top == None || !Shown(top, &overrideRedirect) || overrideRedirect)
            return false;
        target = top;
        focus = window;
        return true;
    }

    // Empty while the target has the keyboard, else why it has not.
    QString FocusProblem() {
        const Window window = FocusWindow();
        if (window == focus)
            return QString();
        XErrorTrap trap(display);
        // The application may move the focus between windows of its own.
        if (IsWindow(window) && TopLevelOf(window) == target) {
            focus = window;
            return QString();
        }
        return Shown(target) ? FocusMovedText() : TargetGoneText();
    }

    // ---- the keyboard map

    int EffectiveGroup(KeyCode code, int wanted) const {
        const int groups = XkbKeyNumGroups(xkb, code);
        if (groups <= 0)
            return -1;
        if (wanted < groups)
            return wanted;
        const unsigned char info = XkbKeyGroupInfo(xkb, code);
        switch (XkbOutOfRangeGroupAction(info)) {
        case XkbRedirectIntoRange: {
            const int redirect = XkbOutOfRangeGroupNumber(info);
            return redirect < groups ? redirect : 0;
        }
        case XkbClampIntoRange:
            return groups - 1;
        default:
            return wanted % groups;
        }
    }

    unsigned AllowedMods() const { return ShiftMask | (level3Key ? level3Mask : 0u); }

    // The smallest modifier mask within `allowed` that selects `level` of the key type.
    static std::optional<unsigned> ModsForLevel(const XkbKeyTypeRec& type, int level, unsigned allowed) {
        if (level == 0)
            return 0u;
        std::optional<unsigned> best;
        for (int i = 0; i < type.map_count; ++i) {
            const XkbKTMapEntryRec& entry = type.map[i];
            if (!entry.active || entry.level != level)
                continue;
            const unsigned mask = entry.mods.mask;
            if ((mask & ~allowed) != 0)
                continue;
            if (!best || std::popcount(mask) < std::popcount(*best))
                best = mask;
        }
        return best;
    }

    // Where a group has this keysym, with the fewest modifiers.
    std::optional<KeyStroke> Find(KeySym wanted, unsigned allowed, int inGroup) const {
        std::optional<KeyStroke> best;
        for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
            const auto key = static_cast<KeyCode>(code);
            const int keyGroup = EffectiveGroup(key, inGroup);
            if (keyGroup < 0)
                continue;
            const XkbKeyTypeRec& type = *XkbKeyKeyType(xkb, key, keyGroup);
            for (int level = 0; level < type.num_levels; ++level) {
                if (XkbKeySymEntry(xkb, key, level, keyGroup) != wanted)
                    continue;
                const std::optional<unsigned> mods = ModsForLevel(type, level, allowed);
                if (mods && (!best || std::popcount(*mods) < std::popcount(best->mods)))
                    best = KeyStroke{key, *mods};
            }
        }
        return best;
    }

    // The active group first; then the others, typed with that group locked.
    std::optional<Placement> Place(const std::vector<KeySym>& candidates) {
        const auto known = placements.find(candidates.front());
        if (known != placements.end())
            return known->second;
        std::optional<Placement> found;
        std::vector<int> order{group};
        for (int other = 0; other < groupCount; ++other)
            if (other != group)
                order.push_back(other);
        for (int inGroup : order) {
            for (KeySym candidate : candidates)
                if (const std::optional<KeyStroke> stroke = Find(candidate, AllowedMods(), inGroup)) {
                    found = Placement{*stroke, inGroup};
                    break;
                }
            if (found)
                break;
        }
        placements[candidates.front()] = found;
        return found;
    }

    void ReadGroupCount() {
        groupCount = 1;
        for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code)
            groupCount = std::max(groupCount, static_cast<int>(XkbKeyNumGroups(xkb, code)));
    }

    void ReadModifierKeys() {
        modifierKeys.assign(8, {});
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map)
            return;
        for (int index = 0; index < 8; ++index)
            for (int j = 0; j < map->max_keypermod; ++j) {
                const KeyCode code = map->modifiermap[index * map->max_keypermod + j];
                if (code != 0)
                    modifierKeys[static_cast<size_t>(index)].push_back(code);
            }
        XFreeModifiermap(map);
        if (!modifierKeys[ShiftMapIndex].empty())
            shiftKey = modifierKeys[ShiftMapIndex].front();
        if (const std::optional<KeyStroke> level3 = Find(XK_ISO_Level3_Shift, 0, group)) {
            for (int index = Mod1MapIndex; index <= Mod5MapIndex; ++index)
                for (KeyCode code : modifierKeys[static_cast<size_t>(index)])
                    if (code == level3->code) {
                        level3Key = code;
                        level3Mask = 1u << index;
                    }
        }
    }

    void ReadSpareKeys() {
        const int first = xkb->min_key_code;
        const int count = xkb->max_key_code - first + 1;
        int perKey = 0;
        KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(first), count, &perKey);
        if (!syms)
            return;
        // From the top: high key codes are the ones no keyboard has.
        for (int i = count - 1; i >= 0; --i) {
            bool empty = true;
            for (int j = 0; j < perKey && empty; ++j)
                empty = syms[i * perKey + j] == NoSymbol;
            if (empty)
                spareKeys.push_back(static_cast<KeyCode>(first + i));
        }
        XFree(syms);
    }

    // ---- sending

    void Send(KeyCode code, bool down) {
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    unsigned CurrentMods() {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        return state.mods;
    }

    void Stroke(const KeyStroke& stroke) {
        const unsigned held = CurrentMods();
        std::vector<KeyCode> pressed;
        if ((stroke.mods & ShiftMask) && !(held & ShiftMask) && shiftKey)
            pressed.push_back(shiftKey);
        if (level3Mask && (stroke.mods & level3Mask) && !(held & level3Mask))
            pressed.push_back(level3Key);
        for (KeyCode modifier : pressed)
            Send(modifier, true);
        Send(stroke.code, true);
        Send(stroke.code, false);
        for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
            Send(*it, false);
    }

    // The group change travels with the keys: the server stamps each key
    // event with the group in force when it handles it, in request order.
    void StrokeIn(const Placement& placement) {
        const bool switched = placement.group != group;
        if (switched)
            XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(placement.group));
        Stroke(placement.stroke);
        if (switched) {
            XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(lockedGroup));
            XSync(display, False);
        }
    }

    void MapSpare(KeyCode code, KeySym sym) {
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(display, code, 2, both, 1);
        XSync(display, False);
    }

    // A spare key carrying the keysym at its only level; null when there is none.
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
        WaitUntil(lastUse + kSettleTime);
        for (const LentKey& key : lent) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, key.code, 2, none, 1);
        }
        XSync(display, False);
        lent.clear();
    }

    // Finds the keystroke for a character, lending a spare key code when no
    // group has it (which may wait for the target; nothing is sent).
    std::optional<Placement> Prepare(const std::vector<KeySym>& candidates, LentKey** lentKey) {
        *lentKey = nullptr;
        if (const std::optional<Placement> placement = Place(candidates))
            return placement;
        if (LentKey* key = Lend(candidates.front())) {
            *lentKey = key;
            return Placement{KeyStroke{key->code, 0}, group};
        }
        return std::nullopt;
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
    if (!XkbQueryExtension(state->display, &opcode, &eventBase, &errorBase, &xkbMajor, &xkbMinor))
        return fail(
            QStringLiteral("The X11 display has no keyboard extension (XKB), so auto-complete cannot "
                           "type. Nothing was typed."));
    state->root = DefaultRootWindow(state->display);
    state->wmState = XInternAtom(state->display, "WM_STATE", False);
    if (!state->BindToFocus())
        return fail(NoTargetText());
    state->xkb = XkbGetMap(state->display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!state->xkb)
        return fail(QStringLiteral("Auto-complete could not read the keyboard map. Nothing was typed."));
    XkbStateRec keyboard{};
    XkbGetState(state->display, XkbUseCoreKbd, &keyboard);
    state->group = keyboard.group;
    state->lockedGroup = keyboard.locked_group;
    state->ReadGroupCount();
    state->ReadModifierKeys();
    state->ReadSpareKeys();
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
    const QString problem = d_->FocusProblem();
    return problem.isEmpty() || Refuse(problem);
}

bool XTestKeySynth::SendToTarget(const std::function<void()>& send) {
    if (!Usable())
        return false;
    // Held from the check to the last key event: no other client (the window
    // manager, the target closing) can move the focus in between, however
    // long this process waits for the processor meanwhile.
    XGrabServer(d_->display);
    const QString problem = d_->FocusProblem();
    if (problem.isEmpty())
        send();
    XUngrabServer(d_->display);
    XFlush(d_->display);
    return problem.isEmpty() || Refuse(problem);
}

bool XTestKeySynth::TypeKeySym(const std::vector<KeySym>& candidates) {
    if (!Usable())
        return false;
    LentKey* lentKey = nullptr;
    const std::optional<Placement> placement = d_->Prepare(candidates, &lentKey);
    if (!SendToTarget([&] {
            if (placement)
                d_->StrokeIn(*placement);
        }))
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
    return d_->Place(candidates) || d_->CanLend();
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
    return SendToTarget([&] {
        char down[32] = {};
        XQueryKeymap(d_->display, down);
        for (int index : indexes)
            for (KeyCode code : d_->modifierKeys[static_cast<size_t>(index)])
                if (down[code / 8] & (1 << (code % 8)))
                    d_->Send(code, false);
    });
}

void XTestKeySynth::End() {
    if (!d_)
        return;
    d_->GiveBackSpareKeys();
    d_.reset();
    KeySynthSignals::RunEnded(this);
}
