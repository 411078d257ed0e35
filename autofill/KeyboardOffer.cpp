#include "autofill/KeyboardOffer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <utility>

#include <X11/Xlib.h>
#include <xcb/xproto.h>

namespace {

Display* X11Display() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace

KeyboardOffer::KeyboardOffer(QWidget* window, std::function<bool()> willing, std::function<void()> taken)
    : window_(window), willing_(std::move(willing)), taken_(std::move(taken)) {
    Display* display = X11Display();
    if (!display)
        return;
    protocols_ = XInternAtom(display, "WM_PROTOCOLS", False);
    takeFocus_ = XInternAtom(display, "WM_TAKE_FOCUS", False);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KeyboardOffer::~KeyboardOffer() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool KeyboardOffer::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !window_ || !window_->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto own = static_cast<xcb_window_t>(window_->internalWinId());
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        if (static_cast<const xcb_map_notify_event_t*>(message)->window == own)
            mappedModal_ = QGuiApplication::modalWindow() == window_->windowHandle();
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto* offer = static_cast<const xcb_client_message_event_t*>(message);
        if (offer->window == own && offer->type == protocols_ && offer->format == 32 &&
            offer->data.data32[0] == takeFocus_)
            Offered(offer->data.data32[1]);
        break;
    }
    default:
        break;
    }
    // Qt's own handling goes on (it keeps the time, and does nothing more
    // for a window that no other blocks).
    return false;
}

void KeyboardOffer::Offered(unsigned long time) {
    if (std::exchange(mappedModal_, false) || (willing_ && !willing_()))
        return;
    Take(time);
}

void KeyboardOffer::Take(unsigned long time) {
    Display* display = X11Display();
    if (!display || !window_ || (willing_ && !willing_()))
        return;
    const Window root = DefaultRootWindow(display);
    // A window manager offers the keyboard on a click as it handles the
    // press, before it lets the press through to the window (and the press
    // may be over by the time the offer is read): with the pointer over the
    // window, the offer is taken for a click.
    Window pointerRoot = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned buttons = 0;
    XQueryPointer(display, root, &pointerRoot, &child, &rootX, &rootY, &x, &y, &buttons);
    if ((buttons & (Button1Mask | Button2Mask | Button3Mask)) ||
        window_->frameGeometry().contains(QPoint(rootX, rootY)))
        return;
    const auto own = static_cast<Window>(window_->internalWinId());
    Window before = None;
    int revertTo = 0;
    XGetInputFocus(display, &before, &revertTo);
    if (before != own && before != None && before != PointerRoot && before != root)
        cameFrom_ = before;
    XSetInputFocus(display, own, RevertToParent, time);
    XFlush(display);
    if (taken_)
        taken_();
}
