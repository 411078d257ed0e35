#pragma once

#include <QString>

#include <X11/Xlib.h>

#include <vector>

// The window a run types into: the top-level window of another application
// that had the X input focus when the run began, and the window inside it
// that had the focus at the last check (the application may move the focus
// between windows of its own).
class FocusTarget {
public:
    enum class Binding { Bound, NoWindow, OwnWindow };

    explicit FocusTarget(Display* display);

    // Takes the window that has the keyboard now as the target; never one of
    // `own` (this program's windows).
    Binding Bind(const std::vector<Window>& own);

    // The window with the X input focus: one question, one answer.
    Window FocusWindow() const;
    // The window inside the target that had the focus at the last check.
    Window Focus() const { return focus_; }

    // Empty when `focus`, the focus window just read, is inside the target
    // (it is then the one remembered); else why the run must stop. May ask
    // the server several questions: never to be called under a server grab.
    QString Check(Window focus);

private:
    bool HasWmState(Window window) const;
    Window TopLevelOf(Window window) const;
    bool IsWindow(Window window) const;
    bool Shown(Window window, bool* overrideRedirect = nullptr) const;

    Display* display_;
    Window root_;
    Atom wmState_;
    Window target_ = None;
    Window focus_ = None;
};
