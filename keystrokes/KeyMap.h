#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// A key and the real modifiers its level needs.
struct KeyStroke {
    KeyCode code = 0;
    unsigned mods = 0;
};

// Where a character is on the keyboard map: a key, its modifiers, and the
// layout group that must be active for it.
struct Placement {
    KeyStroke stroke;
    int group = 0;
};

// The X server's keyboard map as it was when last read: where each keysym
// is, which keys are modifiers, which key codes carry nothing. Read when a
// run begins and again whenever the map changes; the lookups ask the server
// nothing, so they cost no time the server waits.
class KeyMap {
public:
    KeyMap() = default;
    ~KeyMap();
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    // Reads the map (again), with the layout group active now; false when
    // the server gives none.
    [[nodiscard]] bool Read(Display* display, int activeGroup);

    // Where the keysym (or failing that the next candidate) is: in the
    // active group first, then in the others, typed with that group locked
    // (a Russian group has no Latin letters, its neighbour does).
    std::optional<Placement> Place(const std::vector<KeySym>& candidates, int activeGroup);

    KeyCode ShiftKey() const { return shiftKey_; }
    // The AltGr key and its modifier bit (0 when the map has none).
    KeyCode Level3Key() const { return level3Key_; }
    unsigned Level3Mask() const { return level3Key_ ? level3Mask_ : 0u; }
    // The keys bound to a modifier (ShiftMapIndex … Mod5MapIndex).
    const std::vector<KeyCode>& ModifierKeys(int index) const { return modifierKeys_.at(static_cast<size_t>(index)); }
    // Key codes with no symbols at all, from the highest down.
    const std::vector<KeyCode>& SpareKeys() const { return spareKeys_; }

private:
    int EffectiveGroup(KeyCode code, int wanted) const;
    std::optional<KeyStroke> Find(KeySym wanted, unsigned allowed, int inGroup) const;
    void ReadModifierKeys(Display* display, int activeGroup);
    void ReadSpareKeys(Display* display);

    XkbDescPtr xkb_ = nullptr;
    int groupCount_ = 1;
    KeyCode shiftKey_ = 0;
    KeyCode level3Key_ = 0;
    unsigned level3Mask_ = 0;
    std::vector<std::vector<KeyCode>> modifierKeys_ = std::vector<std::vector<KeyCode>>(8);
    std::vector<KeyCode> spareKeys_;
    std::map<std::pair<int, KeySym>, std::optional<Placement>> placements_;  // by active group and keysym
};
