#pragma once

// Follows, from the X server's own events on a connection of its own, the
// stacking of the top-level windows, the keyboard and the active window, so
// that a test sees every state the window manager passes through: a window
// raised over another for a moment and lowered again is caught, however
// briefly, where reading the stacking now and then would miss it. Started
// before the change it watches (events are kept from then on).

#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace xtst {

class StackingWatch {
public:
    explicit StackingWatch(Window target) : display_(XOpenDisplay(nullptr)), target_(target) {
        if (!display_)
            return;
        root_ = DefaultRootWindow(display_);
        activeAtom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        stackingAtom_ = XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False);
        // The tree read and the events asked for at one moment: no change
        // falls between the two.
        XGrabServer(display_);
        XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
        XSelectInput(display_, target_, FocusChangeMask);
        Window rootBack = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, root_, &rootBack, &parent, &children, &count))
            for (unsigned i = 0; i < count; ++i) {
                order_.push_back(children[i]);
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state != IsUnmapped)
                    mapped_.push_back(children[i]);
            }
        if (children)
            XFree(children);
        XUngrabServer(display_);
        XSync(display_, False);
        targetFrame_ = TopLevel(target_);
    }
    ~StackingWatch() {
        if (display_)
            XCloseDisplay(display_);
    }
    StackingWatch(const StackingWatch&) = delete;
    StackingWatch& operator=(const StackingWatch&) = delete;

    // Watches, for `ms` milliseconds (or, with `untilBehind`, until the
    // frame of `main` has mapped and the window manager lists it behind the
    // target), that the target keeps the X focus and
    // stays the active window, that `main` is never stacked over it once
    // its frame maps, and that no client asks the window manager to
    // activate `main`. Returns the first thing that went wrong, empty when
    // nothing did. Every event since the watch began counts.
    QString Watch(Window main, int ms, bool untilBehind = false) {
        if (!display_)
            return QStringLiteral("no connection to the X server");
        main_ = main;
        QEventLoop loop;
        QTimer span;
        span.setSingleShot(true);
        QObject::connect(&span, &QTimer::timeout, &loop, &QEventLoop::quit);
        QSocketNotifier readable(ConnectionNumber(display_), QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
            if (Drain(untilBehind))
                loop.quit();
        });
        span.start(ms);
        if (!Drain(untilBehind))
            loop.exec();
        if (fault_.isEmpty() && !mainShown_)
            fault_ = QStringLiteral("the main window never came back behind the target");
        return fault_;
    }

private:
    // Handles every event queued; true when the watch is over.
    bool Drain(bool untilBehind) {
        while (fault_.isEmpty() && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            Apply(event);
            Check(event);
        }
        return !fault_.isEmpty() || (untilBehind && mainShown_ && behindListed_);
    }

    void Apply(const XEvent& event) {
        switch (event.type) {
        case CreateNotify:
            if (event.xcreatewindow.parent == root_)
                PutOnTop(event.xcreatewindow.window);
            break;
        case DestroyNotify:
            Forget(event.xdestroywindow.window);
            break;
        case ReparentNotify:
            if (event.xreparent.parent == root_) {
                PutOnTop(event.xreparent.window);
            } else {
                Forget(event.xreparent.window);
                frames_.push_back({event.xreparent.window, event.xreparent.parent});
            }
            break;
        case ConfigureNotify:
            if (event.xconfigure.event == root_) {
                Erase(order_, event.xconfigure.window);
                const auto sibling = std::find(order_.begin(), order_.end(), event.xconfigure.above);
                order_.insert(
                    event.xconfigure.above == None ? order_.begin() : (sibling == order_.end() ? sibling : sibling + 1),
                    event.xconfigure.window);
            }
            break;
        case CirculateNotify:
            Erase(order_, event.xcirculate.window);
            if (event.xcirculate.place == PlaceOnTop)
                order_.push_back(event.xcirculate.window);
            else
                order_.insert(order_.begin(), event.xcirculate.window);
            break;
        case MapNotify:
            if (event.xmap.event == root_ && !Mapped(event.xmap.window))
                mapped_.push_back(event.xmap.window);
            break;
        case UnmapNotify:
            if (event.xunmap.event == root_)
                Erase(mapped_, event.xunmap.window);
            break;
        default:
            break;
        }
    }

    void Check(const XEvent& event) {
        // The frame the window manager made for the main window most lately.
        for (const auto& [client, frame] : frames_)
            if (client == main_)
                mainFrame_ = frame;
        if (mainFrame_ != None && Mapped(mainFrame_)) {
            mainShown_ = true;
            if (Index(mainFrame_) > Index(targetFrame_))
                fault_ = QStringLiteral("the main window was stacked over the target");
        }
        if (event.type == ClientMessage && event.xclient.message_type == activeAtom_ && event.xclient.window == main_)
            fault_ = QStringLiteral("a client asked the window manager to activate the main window");
        if (event.type == FocusOut || event.type == FocusIn) {
            Window focus = None;
            int revertTo = 0;
            XGetInputFocus(display_, &focus, &revertTo);
            if (focus != target_)
                fault_ = QStringLiteral("the keyboard went to window 0x%1").arg(focus, 0, 16);
        }
        if (event.type == PropertyNotify && event.xproperty.window == root_) {
            if (event.xproperty.atom == activeAtom_) {
                const std::vector<Window> active = RootWindows(activeAtom_);
                if (active.empty() || active.front() != target_)
                    fault_ = QStringLiteral("window 0x%1 became the active window")
                                 .arg(active.empty() ? 0 : active.front(), 0, 16);
            } else if (event.xproperty.atom == stackingAtom_ && main_ != None) {
                const std::vector<Window> listed = RootWindows(stackingAtom_);
                const auto main = std::find(listed.begin(), listed.end(), main_);
                behindListed_ = main != listed.end() && std::find(main, listed.end(), target_) != listed.end();
            }
        }
    }

    std::vector<Window> RootWindows(Atom property) const {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Window> windows;
        if (XGetWindowProperty(display_, root_, property, 0, 1024, False, XA_WINDOW, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            windows.assign(values, values + items);
        }
        if (data)
            XFree(data);
        return windows;
    }

    // The child of the root that holds `window` (its frame, once managed).
    Window TopLevel(Window window) const {
        for (Window current = window; current != None;) {
            Window rootBack = None, parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, current, &rootBack, &parent, &children, &count))
                return None;
            if (children)
                XFree(children);
            if (parent == root_)
                return current;
            current = parent;
        }
        return None;
    }

    static void Erase(std::vector<Window>& list, Window window) {
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
    }
    void PutOnTop(Window window) {
        Erase(order_, window);
        order_.push_back(window);
    }
    void Forget(Window window) {
        Erase(order_, window);
        Erase(mapped_, window);
    }
    bool Mapped(Window window) const { return std::find(mapped_.begin(), mapped_.end(), window) != mapped_.end(); }
    long Index(Window window) const {
        const auto at = std::find(order_.begin(), order_.end(), window);
        return at == order_.end() ? -1 : at - order_.begin();
    }

    Display* display_ = nullptr;
    Window root_ = None;
    Window target_ = None;
    Window targetFrame_ = None;
    Window main_ = None;
    Window mainFrame_ = None;
    Atom activeAtom_ = None;
    Atom stackingAtom_ = None;
    std::vector<Window> order_;                      // children of the root, bottom to top
    std::vector<Window> mapped_;                     // those of them mapped
    std::vector<std::pair<Window, Window>> frames_;  // client, frame, as reparented
    QString fault_;
    bool mainShown_ = false;
    bool behindListed_ = false;
};

}  // namespace xtst
