/*
 * Reads the server's XKB keyboard description and core modifier and keysym maps, then answers from
 * memory where a keysym can be typed. Read frees any earlier map and resets every derived field
 * before fetching again, so the Shift key, the Level3 key and mask, the modifier key lists, the
 * spare key codes and the placement cache never outlive a map change. Place tries the active group
 * and then each other group through Find. Find scans every key code, using EffectiveGroup and
 * ModsForLevel, and keeps the stroke that needs the fewest modifier bits.
 */
#include "keystrokes/KeyMap.h"

#include <X11/keysym.h>

#include <algorithm>
#include <bit>

namespace {

// The smallest modifier mask within `allowed` that selects `level` of the key type.
std::optional<unsigned> ModsForLevel(const XkbKeyTypeRec& type, int level, unsigned allowed) {
    // Level 0 needs no modifiers, so it gets mask 0 without a search of the type's entries.
    if (level == 0)
        return 0u;
    std::optional<unsigned> best;
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        if (!entry.active || entry.level != level)
            continue;
        const unsigned mask = entry.mods.mask;
        // An entry that needs a modifier outside `allowed` is skipped; when no entry fits, nullopt
        // is returned.
        if ((mask & ~allowed) != 0)
            continue;
        // Among masks with equally few bits, the first entry found is kept.
        if (!best || std::popcount(mask) < std::popcount(*best))
            best = mask;
    }
    return best;
}

}  // namespace

KeyMap::~KeyMap() {
    if (xkb_)
        XkbFreeKeyboard(xkb_, 0, True);
}

bool KeyMap::Read(Display* display, int activeGroup) {
    if (xkb_)
        XkbFreeKeyboard(xkb_, 0, True);
    groupCount_ = 1;
    shiftKey_ = 0;
    level3Key_ = 0;
    level3Mask_ = 0;
    for (std::vector<KeyCode>& keys : modifierKeys_)
        keys.clear();
    spareKeys_.clear();
    placements_.clear();
    xkb_ = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!xkb_)
        return false;
    // groupCount_ is the largest group count of any single key and stays at least 1, so Place
    // tries every group that some key defines.
    for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code)
        groupCount_ = std::max(groupCount_, static_cast<int>(XkbKeyNumGroups(xkb_, code)));
    ReadModifierKeys(display, activeGroup);
    ReadSpareKeys(display);
    return true;
}

int KeyMap::EffectiveGroup(KeyCode code, int wanted) const {
    const int groups = XkbKeyNumGroups(xkb_, code);
    if (groups <= 0)
        return -1;
    // An out-of-range group follows the key's group info: redirect to the named group (0 if that
    // one is out of range too), clamp to the last group, or wrap. For example, group 3 on a key
    // with 2 groups wraps to 1.
    if (wanted < groups)
        return wanted;
    const unsigned char info = XkbKeyGroupInfo(xkb_, code);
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

// Where a group has this keysym, with the fewest modifiers.
std::optional<KeyStroke> KeyMap::Find(KeySym wanted, unsigned allowed, int inGroup) const {
    std::optional<KeyStroke> best;
    for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code) {
        const auto key = static_cast<KeyCode>(code);
        const int keyGroup = EffectiveGroup(key, inGroup);
        if (keyGroup < 0)
            continue;
        const XkbKeyTypeRec& type = *XkbKeyKeyType(xkb_, key, keyGroup);
        for (int level = 0; level < type.num_levels; ++level) {
            if (XkbKeySymEntry(xkb_, key, level, keyGroup) != wanted)
                continue;
            const std::optional<unsigned> mods = ModsForLevel(type, level, allowed);
            // Only strictly fewer bits replace the best, so among equal strokes the lowest key
            // code and then the lowest level win.
            if (mods && (!best || std::popcount(*mods) < std::popcount(best->mods)))
                best = KeyStroke{key, *mods};
        }
    }
    return best;
}

std::optional<Placement> KeyMap::Place(const std::vector<KeySym>& candidates, int activeGroup) {
    // The cache is keyed by the first candidate only, so a later call with the same first keysym
    // but other fallbacks gets the earlier answer.
    const std::pair<int, KeySym> key{activeGroup, candidates.front()};
    const auto known = placements_.find(key);
    if (known != placements_.end())
        return known->second;
    // For example, active group 1 with 3 groups gives the order 1, 0, 2.
    std::vector<int> order{activeGroup};
    for (int other = 0; other < groupCount_; ++other)
        if (other != activeGroup)
            order.push_back(other);
    std::optional<Placement> found;
    for (int inGroup : order) {
        for (KeySym candidate : candidates)
            if (const std::optional<KeyStroke> stroke = Find(candidate, ShiftMask | Level3Mask(), inGroup)) {
                found = Placement{*stroke, inGroup};
                break;
            }
        if (found)
            break;
    }
    // Misses are cached too, so a keysym that cannot be placed is not searched again until the
    // next Read.
    placements_[key] = found;
    return found;
}

void KeyMap::ReadModifierKeys(Display* display, int activeGroup) {
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return;
    // Each of the 8 core modifiers has max_keypermod slots; a zero slot holds no key.
    for (int index = 0; index < 8; ++index)
        for (int j = 0; j < map->max_keypermod; ++j) {
            const KeyCode code = map->modifiermap[index * map->max_keypermod + j];
            if (code != 0)
                modifierKeys_[static_cast<size_t>(index)].push_back(code);
        }
    XFreeModifiermap(map);
    if (!modifierKeys_[ShiftMapIndex].empty())
        shiftKey_ = modifierKeys_[ShiftMapIndex].front();
    // ISO_Level3_Shift is looked up with no modifiers in the active group; its mask is the
    // Mod1–Mod5 bit that the key is bound to, for example index 7 gives 1u << 7.
    if (const std::optional<KeyStroke> level3 = Find(XK_ISO_Level3_Shift, 0, activeGroup)) {
        for (int index = Mod1MapIndex; index <= Mod5MapIndex; ++index)
            for (KeyCode code : modifierKeys_[static_cast<size_t>(index)])
                if (code == level3->code) {
                    level3Key_ = code;
                    level3Mask_ = 1u << index;
                }
    }
}

void KeyMap::ReadSpareKeys(Display* display) {
    const int first = xkb_->min_key_code;
    const int count = xkb_->max_key_code - first + 1;
    int perKey = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(first), count, &perKey);
    if (!syms)
        return;
    // The walk goes from the highest code down, so SpareKeys lists the highest first; a code is
    // spare only when all of its perKey keysyms are NoSymbol.
    for (int i = count - 1; i >= 0; --i) {
        bool empty = true;
        for (int j = 0; j < perKey && empty; ++j)
            empty = syms[i * perKey + j] == NoSymbol;
        if (empty)
            spareKeys_.push_back(static_cast<KeyCode>(first + i));
    }
    XFree(syms);
}
