#include "platform/MapBelow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {
// Named before X11's headers, which define Expose as a macro.
constexpr QEvent::Type ExposeEvent = QEvent::Expose;
}  // namespace

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Qt's own connection: what is written here must reach the server in order
// with Qt's map of the window.
Display* X11Display() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

Atom StateAtom(Display* display) { return XInternAtom(display, "_NET_WM_STATE", False); }
Atom BelowAtom(Display* display) { return XInternAtom(display, "_NET_WM_STATE_BELOW", False); }

}  // namespace

MapBelow::MapBelow(QWindow* handle) : QObject(handle), handle_(handle) {}

void MapBelow::Show(QWidget* window) {
    if (window->isVisible())
        return;
    const auto id = static_cast<Window>(window->winId());
    QWindow* handle = window->windowHandle();
    if (Display* display = X11Display()) {
        // A withdrawn window's state is the client's to write; Qt adds its
        // own states to what it finds there as it maps the window.
        const Atom below = BelowAtom(display);
        XChangeProperty(display, id, StateAtom(display), XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(&below), 1);
        XFlush(display);
        handle->installEventFilter(new MapBelow(handle));
    }
    // Qt writes user time 0 only for a window that carries this as it maps.
    handle->setProperty("_q_showWithoutActivating", true);
    window->setVisible(true);
    handle->setProperty("_q_showWithoutActivating", QVariant());
}

bool MapBelow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != handle_)
        return false;
    Display* display = X11Display();
    const auto id = static_cast<Window>(handle_->winId());
    if (event->type() == ExposeEvent && handle_->isExposed()) {
        // Mapped, so managed: the window manager has the window and takes
        // the request to leave the lower layer.
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = id;
        message.xclient.message_type = StateAtom(display);
        message.xclient.format = 32;
        message.xclient.data.l[0] = 0;  // remove
        message.xclient.data.l[1] = static_cast<long>(BelowAtom(display));
        message.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &message);
        XFlush(display);
        deleteLater();
    } else if (event->type() == QEvent::Hide) {
        // Hidden before it was ever mapped: the next show must not map it
        // below every window.
        XDeleteProperty(display, id, StateAtom(display));
        XFlush(display);
        deleteLater();
    }
    return false;
}
