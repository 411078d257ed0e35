/*
 * Types text into whatever window has the keyboard focus by faking key events through the X
 * server's XTest extension. Begin opens the display and reads what the whole session uses: the XKB
 * keyboard map, the active layout group, the keys bound to each modifier, and the key codes with
 * no symbols. Each character becomes one or more candidate keysyms. Find searches every key code
 * of the active group for a level that yields one of them using only Shift and the level-3
 * modifier. Stroke then presses the missing modifiers, the key, and releases them in reverse. A
 * keysym no key has is lent a spare key code, and End clears every lent code again.
 */
#include "platform/XTestKeySynth.h"

#include <QThread>
#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <bit>
#include <map>
#include <optional>
#include <vector>

namespace {

// Time the target application gets to take the last keys before spare key
// codes lose their characters again.
constexpr int kRestoreDelayMs = 150;

// One way to type a keysym: hold the modifiers in mods, then press and release code.
struct KeyStroke {
    KeyCode code = 0;
    unsigned mods = 0;  // real modifier mask the key's level needs
};

// The keysym a character is stored under in keyboard maps: Latin-1 ones are
// their own code, the euro sign has its own, the rest use the Unicode range.
KeySym PrimaryKeySym(char32_t character) {
    // Example: 'é' (0xe9) is keysym 0xe9, while U+0394 becomes 0x01000394; 0x7f to 0x9f also fall
    // into the Unicode range.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return static_cast<KeySym>(character);
    return static_cast<KeySym>(0x01000000 | character);
}

// Keysyms tried in order by Type; the first is the one lent to a spare key when none is found. The
// euro sign is tried under its named keysym first, then as 0x010020ac.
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

// Any value outside the listed cases falls back to the space keysym.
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

// Zero or negative delays skip the sleep; otherwise the calling thread blocks for the whole pause.
void Pause(int milliseconds) {
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace

// Everything Begin reads, plus the bookkeeping of lent spare keys; End destroys it, and its
// destructor frees the map and closes the display.
struct XTestKeySynth::State {
    Display* display = nullptr;
    XkbDescPtr xkb = nullptr;
    // Layout group active at Begin; a group switch made during the run is not followed.
    int group = 0;
    // First key bound to Shift, or 0 when none is bound.
    KeyCode shiftKey = 0;
    // Key yielding ISO_Level3_Shift that is bound to one of Mod1 to Mod5, with that modifier's bit
    // in level3Mask; both stay 0 when none is found.
    KeyCode level3Key = 0;
    unsigned level3Mask = 0;
    // Modifier index (ShiftMapIndex … Mod5MapIndex) → keys bound to it.
    std::vector<std::vector<KeyCode>> modifierKeys;
    std::vector<KeyCode> spareKeys;    // key codes with no symbols at all
    std::map<KeySym, KeyCode> lent;    // keysym → spare key lent to it this run
    std::vector<KeyCode> lentInOrder;  // oldest first, for reuse when all are lent

    // Either member may be null when Begin failed part way, which is why each is checked before it
    // is freed.
    ~State() {
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
        if (display)
            XCloseDisplay(display);
    }

    // Only Shift and, when a level-3 key exists, its modifier may be used to reach a level, so
    // levels needing Control or Alt are never chosen.
    unsigned AllowedMods() const { return ShiftMask | (level3Key ? level3Mask : 0u); }

    // Picks the group a key actually uses when the active group is beyond its group count. The
    // key's XKB setting decides: redirect to a fixed group (0 if that is out of range too), clamp
    // to the last group, or wrap around. Example: group 2 on a two-group key wraps to 0 but clamps
    // to 1. Returns -1 for keys with no groups, which Find skips.
    int EffectiveGroup(KeyCode code) const {
        const int groups = XkbKeyNumGroups(xkb, code);
        if (groups <= 0)
            return -1;
        if (group < groups)
            return group;
        const unsigned char info = XkbKeyGroupInfo(xkb, code);
        switch (XkbOutOfRangeGroupAction(info)) {
        case XkbRedirectIntoRange: {
            const int target = XkbOutOfRangeGroupNumber(info);
            return target < groups ? target : 0;
        }
        case XkbClampIntoRange:
            return groups - 1;
        default:
            return group % groups;
        }
    }

    // The smallest modifier mask within `allowed` that selects `level` of the key type.
    static std::optional<unsigned> ModsForLevel(const XkbKeyTypeRec& type, int level, unsigned allowed) {
        // Level 0 is taken with no modifiers, whatever the map entries say.
        if (level == 0)
            return 0u;
        std::optional<unsigned> best;
        // Looks only at active entries for this level whose mask fits within allowed. The one with
        // the fewest bits wins, and ties keep the earlier entry. Example: Shift alone beats Shift
        // plus Mod5.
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

    // Where the active group has this keysym, with the fewest modifiers.
    std::optional<KeyStroke> Find(KeySym wanted, unsigned allowed) const {
        std::optional<KeyStroke> best;
        // Scans every key code of the map. Only a strictly smaller modifier count replaces the
        // current best, so ties go to the lowest key code. Example: a keysym on level 0 of one key
        // and level 1 of another is typed from the first, with no modifier.
        for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
            const auto key = static_cast<KeyCode>(code);
            const int keyGroup = EffectiveGroup(key);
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

    // Fills eight lists, Shift through Mod5, from the core modifier map, skipping empty slots. It
    // calls Find, so it needs xkb loaded first.
    void ReadModifierKeys() {
        modifierKeys.assign(8, {});
        XModifierKeymap* map = XGetModifierMapping(display);
        // Without a modifier map the lists stay empty, and shiftKey and level3Key stay 0.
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
        // Looks for ISO_Level3_Shift on a level that needs no modifier. The key counts only when
        // it is bound to Mod1 to Mod5; if it is bound to several, the last one scanned wins.
        // Example: bound to Mod5 (index 7), the mask is 0x80.
        if (const std::optional<KeyStroke> level3 = Find(XK_ISO_Level3_Shift, 0)) {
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
        // Without a mapping no key is spare, so Lend returns 0 and characters the layout lacks are
        // dropped.
        if (!syms)
            return;
        // From the top: high key codes are the ones no keyboard has.
        for (int i = count - 1; i >= 0; --i) {
            // A key code is spare only when every one of its perKey symbols is NoSymbol; the inner
            // loop stops at the first symbol found.
            bool empty = true;
            for (int j = 0; j < perKey && empty; ++j)
                empty = syms[i * perKey + j] == NoSymbol;
            if (empty)
                spareKeys.push_back(static_cast<KeyCode>(first + i));
        }
        XFree(syms);
    }

    // XSync waits until the server has handled the event, so a modifier press is in effect before
    // the key that needs it.
    void Send(KeyCode code, bool down) {
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    // Effective modifier state at this moment, including modifiers the user is holding.
    unsigned CurrentMods() {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        return state.mods;
    }

    // Presses only the modifiers the stroke needs that are not already in effect, then releases
    // them in reverse order after the key. Modifiers the user holds are neither pressed again nor
    // released. Example: with Shift held, a stroke needing Shift and level 3 presses only
    // level3Key.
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

    // A spare key carrying the keysym at its only level; 0 when there is none.
    KeyCode Lend(KeySym sym) {
        if (const auto it = lent.find(sym); it != lent.end())
            return it->second;
        KeyCode code = 0;
        if (!spareKeys.empty()) {
            code = spareKeys.back();
            spareKeys.pop_back();
        } else if (!lentInOrder.empty()) {
            // Every spare key is busy: the target must have taken the oldest
            // one's key before it changes meaning.
            Pause(kRestoreDelayMs);
            code = lentInOrder.front();
            lentInOrder.erase(lentInOrder.begin());
            for (auto it = lent.begin(); it != lent.end(); ++it)
                if (it->second == code) {
                    lent.erase(it);
                    break;
                }
        } else {
            return 0;
        }
        // The same keysym is given to both levels of the code, so the key yields it with or
        // without Shift.
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(display, code, 2, both, 1);
        XSync(display, False);
        lent[sym] = code;
        lentInOrder.push_back(code);
        return code;
    }

    // Pauses first so the target takes the last lent keys before they lose their symbols, then
    // maps every lent code back to NoSymbol with one sync at the end.
    void GiveBackSpareKeys() {
        if (lentInOrder.empty())
            return;
        Pause(kRestoreDelayMs);
        for (KeyCode code : lentInOrder) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, code, 2, none, 1);
        }
        XSync(display, False);
        lent.clear();
        lentInOrder.clear();
    }

    // Candidates are tried in order with Shift and level 3 allowed. Only when no key has any of
    // them is sym lent a spare key and typed with no modifier; if Lend gives 0, nothing is typed.
    void Type(KeySym sym, const std::vector<KeySym>& candidates) {
        for (KeySym candidate : candidates)
            if (const std::optional<KeyStroke> stroke = Find(candidate, AllowedMods())) {
                Stroke(*stroke);
                return;
            }
        if (const KeyCode code = Lend(sym))
            Stroke(KeyStroke{code, 0});
    }
};

XTestKeySynth::XTestKeySynth() = default;
XTestKeySynth::~XTestKeySynth() { End(); }

// Ends any earlier session first, so its lent keys are cleared. Each failure writes the message to
// *why when why is given and returns false. The partly built State is destroyed on return, closing
// what was opened, and d_ stays null, so typing calls do nothing.
bool XTestKeySynth::Begin(QString* why) {
    End();
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Without DISPLAY, a Wayland session (WAYLAND_DISPLAY set) gets its own message.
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
    // XkbQueryExtension takes the library's XKB version in and writes the server's version back.
    int opcode = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(state->display, &opcode, &eventBase, &errorBase, &xkbMajor, &xkbMinor))
        return fail(
            QStringLiteral("The X11 display has no keyboard extension (XKB), so auto-complete cannot "
                           "type. Nothing was typed."));
    state->xkb = XkbGetMap(state->display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!state->xkb)
        return fail(QStringLiteral("Auto-complete could not read the keyboard map. Nothing was typed."));
    XkbStateRec keyboard{};
    XkbGetState(state->display, XkbUseCoreKbd, &keyboard);
    state->group = keyboard.group;
    // ReadModifierKeys calls Find, so it must follow XkbGetMap; the group read above must be set
    // before it too.
    state->ReadModifierKeys();
    state->ReadSpareKeys();
    d_ = std::move(state);
    return true;
}

// Return, Tab and Space go through the same lookup as characters, including the spare-key
// fallback.
void XTestKeySynth::PressKey(Key key) {
    if (!d_)
        return;
    const KeySym sym = KeySymOf(key);
    d_->Type(sym, {sym});
    Pause(keyDelayMs_);
}

// Drops carriage returns and every control character except newline and tab, so "\r\n" types a
// single Return. When no key has any candidate, candidates.front() is the keysym that is lent.
void XTestKeySynth::TypeCharacter(char32_t character, bool /*shift*/) {
    if (!d_ || character == U'\r' || (character < 0x20 && character != U'\n' && character != U'\t'))
        return;
    const std::vector<KeySym> candidates = CandidateKeySyms(character);
    d_->Type(candidates.front(), candidates);
    Pause(keyDelayMs_);
}

// Option covers the keys bound to Mod1 and Mod5, and Command those bound to Mod4.
void XTestKeySynth::ReleaseModifier(Modifier modifier) {
    if (!d_)
        return;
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
    // XQueryKeymap sets one bit per key code, in byte code/8 at bit code%8; example: code 50 is
    // bit 2 of byte 6. Only keys the server reports as down are sent a release.
    char down[32] = {};
    XQueryKeymap(d_->display, down);
    for (int index : indexes)
        for (KeyCode code : d_->modifierKeys[static_cast<size_t>(index)])
            if (down[code / 8] & (1 << (code % 8)))
                d_->Send(code, false);
}

// Does nothing when no session is open, so the destructor can call it after an explicit End. Lent
// keys are cleared while the display is still open, before the State is reset.
void XTestKeySynth::End() {
    if (!d_)
        return;
    d_->GiveBackSpareKeys();
    d_.reset();
}
