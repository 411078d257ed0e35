#include "keystrokes/LentKey.h"

void LentKey::Lend(Display* display) const {
    KeySym both[2] = {sym_, sym_};
    XChangeKeyboardMapping(display, code_, 2, both, 1);
}

bool LentKey::StillLent(Display* display) const {
    int perKey = 0;
    KeySym* syms = XGetKeyboardMapping(display, code_, 1, &perKey);
    if (!syms)
        return false;
    bool lent = perKey > 0 && syms[0] == sym_;
    for (int i = 1; i < perKey && lent; ++i)
        lent = syms[i] == sym_ || syms[i] == NoSymbol;
    XFree(syms);
    return lent;
}

void LentKey::GiveBack(Display* display) const {
    if (!StillLent(display))
        return;
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display, code_, 2, none, 1);
}
