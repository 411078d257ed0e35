#pragma once

// What the window manager does with the program's windows, read from the X
// server on the test's own connection: window properties, the frame round a
// window, its state, who holds the keyboard, and waits for the window
// manager to have taken in what it was sent.

#include "xtst_support.h"

#include <QEventLoop>
#include <QRect>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <iterator>

namespace xtst {

inline QList<long> WindowProperty(QWidget* window, const char* name, Atom type) {
    Display* display = TestDisplay();
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, static_cast<Window>(window->winId()), XInternAtom(display, name, False), 0, 16, False,
                       type, &actual, &format, &items, &after, &data);
    QList<long> values;
    for (unsigned long i = 0; data && i < items; ++i)
        values << reinterpret_cast<long*>(data)[i];
    if (data)
        XFree(data);
    return values;
}

inline QStringList AtomNames(const QList<long>& atoms) {
    QStringList names;
    for (long atom : atoms) {
        char* name = XGetAtomName(TestDisplay(), static_cast<Atom>(atom));
        names << QString::fromLatin1(name);
        XFree(name);
    }
    return names;
}

inline long WindowState(QWidget* window) {
    const Atom state = XInternAtom(TestDisplay(), "WM_STATE", False);
    return WindowProperty(window, "WM_STATE", state).value(0, -1);
}

constexpr long NormalState = 1;
constexpr long IconicState = 3;

// Presses the keys in order on the X server, as a user would, and lets them
// go in reverse order.
inline void PressKeys(std::initializer_list<KeySym> keys) {
    Display* display = TestDisplay();
    for (KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    XSync(display, False);
}

// A message to the window manager about a client window, sent to the root
// window as a client or a pager sends it.
inline void AskWindowManager(QWidget* window, const char* message, long first, long second = 0) {
    Display* display = TestDisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// Waits on the test's own X connection for what the window manager does to
// the windows it manages. Every wake-up is an X event on that connection (or
// one of Qt's own, so the program goes on running meanwhile); the deadline
// only bounds a window manager that never gets there.
class WindowManagerEvents {
public:
    WindowManagerEvents() : notifier_(ConnectionNumber(TestDisplay()), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &loop_, [this] { Check(); });
    }

    // Runs Qt's events until `done` holds, checking it again after each X
    // event that comes in; false when the deadline passes first.
    bool WaitFor(const std::function<bool()>& done, int deadlineMs = 20000) {
        done_ = done;
        if (Drained())
            return true;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop_, [this] { loop_.exit(1); });
        deadline.start(deadlineMs);
        return loop_.exec() == 0;
    }

    // Once the window manager has taken in everything sent to it until now:
    // it answers a request for a throwaway window's frame extents in the
    // order it came, after all that came before it (Qt's own requests first
    // reach the server through a round trip on Qt's connection). A window
    // manager still starting drops what it is sent, so an unanswered request
    // is sent again.
    bool Settle() {
        Display* display = TestDisplay();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            XSync(x11->display(), False);
        const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, probe, PropertyChangeMask);
        const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
        bool answered = false;
        probeFilter_ = [&](const XEvent& event) {
            if (event.type == PropertyNotify && event.xproperty.window == probe && event.xproperty.atom == extents)
                answered = true;
        };
        for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
            XEvent request{};
            request.xclient.type = ClientMessage;
            request.xclient.window = probe;
            request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
            request.xclient.format = 32;
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &request);
            XFlush(display);
            WaitFor([&answered] { return answered; }, 2000);
        }
        probeFilter_ = nullptr;
        XDestroyWindow(display, probe);
        XFlush(display);
        return answered;
    }

private:
    // Reads every X event that has come in, then checks. The check's own
    // round trips may queue further events without the socket showing them,
    // so it goes round again until none is left unread.
    bool Drained() {
        Display* display = TestDisplay();
        for (;;) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (probeFilter_)
                    probeFilter_(event);
            }
            if (done_ && done_())
                return true;
            if (XEventsQueued(display, QueuedAlready) == 0)
                return false;
        }
    }
    void Check() {
        if (Drained())
            loop_.exit(0);
    }

    QSocketNotifier notifier_;
    QEventLoop loop_;
    std::function<bool()> done_;
    std::function<void(const XEvent&)> probeFilter_;
};

// The frame the window manager put round a client window, read from the X
// server: the ancestor that is a child of the root window. Empty while the
// client is not yet reparented into a mapped frame.
inline QRect ServerFrame(Window client) {
    Display* display = TestDisplay();
    Window at = client;
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count))
            return {};
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        at = parent;
    }
    XWindowAttributes frame{};
    if (at == client || !XGetWindowAttributes(display, at, &frame) || frame.map_state != IsViewable)
        return {};
    return QRect(frame.x, frame.y, frame.width + 2 * frame.border_width, frame.height + 2 * frame.border_width);
}

// The window's frame once the window manager has done managing it: the
// client reparented into a mapped frame, its frame extents set, its state
// normal, and everything sent to the window manager until then taken in (a
// change of the window's hints may still redecorate and move it).
inline QRect ManagedFrame(QWidget* window) {
    const Window client = static_cast<Window>(window->winId());
    Display* display = TestDisplay();
    XSelectInput(display, client, StructureNotifyMask | PropertyChangeMask);
    XFlush(display);
    WindowManagerEvents events;
    const auto managed = [&] {
        return !ServerFrame(client).isEmpty() &&
               WindowProperty(window, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4 &&
               WindowState(window) == NormalState;
    };
    const bool done = events.WaitFor(managed) && events.Settle() && managed();
    const QRect frame = ServerFrame(client);
    if (!done) {
        // What Qt and the X server each say, for whoever reads a failure.
        const QRect qt = window->frameGeometry();
        qWarning("window not managed: Qt's frame %d,%d %dx%d; server's frame %d,%d %dx%d; WM_STATE %ld", qt.x(), qt.y(),
                 qt.width(), qt.height(), frame.x(), frame.y(), frame.width(), frame.height(), WindowState(window));
        return {};
    }
    return frame;
}

// Once the X server gives the window the keyboard, with the window manager
// done with everything it had been sent until then. Qt takes a window for
// active as soon as it has asked the window manager to activate it (it reads
// its own request as the answer), while keys go wherever the server's input
// focus is: a window manager still busy with the windows of the row before
// (their going away sends the focus to a window of its own) hands it over
// only later, and keys pressed meanwhile are lost.
inline bool HoldsTheKeyboard(QWidget* window) {
    const Window client = static_cast<Window>(window->winId());
    Display* display = TestDisplay();
    XSelectInput(display, client, FocusChangeMask);
    XFlush(display);
    WindowManagerEvents events;
    const auto focused = [client] { return FocusedWindow() == client; };
    if (events.WaitFor(focused) && events.Settle() && focused())
        return true;
    qWarning("the keyboard is on window 0x%lx, not on 0x%lx", FocusedWindow(), client);
    return false;
}

// Once the window manager frames what maps. openbox owns the display a
// moment before it takes in what maps: a window shown in that moment is
// never framed. Once it answers a request of its own event loop, it frames
// every window that maps. Says what went wrong where it does not.
inline bool FramesWhatMaps(const char** why) {
    if (!WindowManagerEvents().Settle()) {
        *why = "openbox answers nothing";
        return false;
    }
    QWidget first;
    first.show();
    if (ManagedFrame(&first).isEmpty()) {
        *why = "openbox frames no window";
        return false;
    }
    return true;
}

}  // namespace xtst
