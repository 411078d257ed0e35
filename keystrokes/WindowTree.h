#pragma once

#include <X11/Xlib.h>

#include <functional>

// The one walk up the X window tree that the keystroke code needs: from a
// window (the focus, mostly) through its parents towards the root, as the
// window manager's frames and an application's inner windows nest them.
class WindowTree {
public:
    // The first window on the way up from `window` (itself included) for
    // which `found` is true. When none is, the last window below the root if
    // `orLastBelowRoot`, else None; None too when the tree cannot be read
    // (the window has gone) or is deeper than any real one.
    static Window Climb(Display* display, Window window, const std::function<bool(Window)>& found,
                        bool orLastBelowRoot);
};
