/*
 * Answers focus questions about X windows and hands the keyboard to a window of another
 * application. Each call opens its own short-lived Connection to the display named by DISPLAY. A
 * Connection ignores every X error while it is open, then syncs and restores the previous handler
 * when it closes. GiveBack first checks that the window is viewable, then sets the focus on it. It
 * then waits on the connection until the focused window lies within the target or the timeout runs
 * out.
 */
#include "keystrokes/FocusHandback.h"

#include "keystrokes/WindowTree.h"

#include <QtGlobal>

#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A connection of its own for one question or one handback: the program's
// own connection may be in the middle of Qt's work, and its events are Qt's.
// Errors are answers here (the window may vanish between two requests).
class Connection {
public:
    // Without DISPLAY the display stays null, and every call then reports no window, no keyboard
    // or a gone window.
    Connection() : display_(qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : XOpenDisplay(nullptr)) {
        if (display_)
            previous_ = XSetErrorHandler(IgnoreError);
    }
    ~Connection() {
        if (!display_)
            return;
        // The sync comes before the handler is restored, so errors from requests still in flight
        // still reach IgnoreError.
        XSync(display_, False);
        XSetErrorHandler(previous_);
        XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }

    Window Focus() const {
        Window window = None;
        int revertTo = 0;
        XGetInputFocus(display_, &window, &revertTo);
        return window;
    }

    // `inner` is `outer` or lies inside it.
    bool Within(Window inner, Window outer) const {
        return WindowTree::Climb(
                   display_, inner, [outer](Window window) { return window == outer; }, false) != None;
    }

private:
    Display* display_ = nullptr;
    XErrorHandler previous_ = nullptr;
};

}  // namespace

unsigned long FocusHandback::FocusedWindow() {
    const Connection connection;
    if (!connection.display())
        return 0;
    const Window window = connection.Focus();
    // PointerRoot and the root window count as no focused window, so 0 is returned for them.
    if (window == None || window == PointerRoot || window == DefaultRootWindow(connection.display()))
        return 0;
    return window;
}

bool FocusHandback::HasKeyboard(unsigned long window) {
    const Connection connection;
    return connection.display() && window != 0 && connection.Within(connection.Focus(), window);
}

bool FocusHandback::GiveBack(unsigned long window, QString* why, int timeoutMs) {
    const Connection connection;
    Display* display = connection.display();
    XWindowAttributes attributes{};
    // If XGetWindowAttributes fails, its error is ignored and the window counts as gone.
    const bool shown = display && window != 0 && XGetWindowAttributes(display, window, &attributes) &&
                       attributes.map_state == IsViewable;
    bool given = false;
    if (shown) {
        // The window's focus events say when it has the keyboard.
        XSelectInput(display, window, FocusChangeMask);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The check comes before any wait, so a window that already has the focus returns at once.
        while (!(given = connection.Within(connection.Focus(), window))) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            pollfd events{ConnectionNumber(display), POLLIN, 0};
            // poll wakes on incoming X events or when the time left runs out; the events are
            // drained only to empty the queue.
            poll(&events, 1, static_cast<int>(left.count()));
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
        // The listening is undone before returning, whether or not the focus arrived.
        XSelectInput(display, window, NoEventMask);
    }
    if (!given && why)
        *why = shown ? NotGivenText() : GoneText();
    return given;
}

QString FocusHandback::GoneText() {
    return QStringLiteral("Auto-complete cannot type: the window it was to type into has closed. Nothing was typed.");
}

QString FocusHandback::NotGivenText() {
    return QStringLiteral(
        "Auto-complete could not give the keyboard back to the window it was to type into. Click into that "
        "window, then click Auto-complete again. Nothing was typed.");
}
