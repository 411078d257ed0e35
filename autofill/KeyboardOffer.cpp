#include "autofill/KeyboardOffer.h"

#include "keystrokes/FocusHandback.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <utility>

#include <X11/Xlib.h>
#include <xcb/xproto.h>

namespace {

// The source of a _NET_ACTIVE_WINDOW request made by an application itself.
constexpr uint32_t kFromApplication = 1;

Display* X11Display() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace

KeyboardOffer::KeyboardOffer(QWidget* window, Opening opening, std::function<bool()> willing,
                             std::function<void(bool)> holding)
    : window_(window), opening_(opening), willing_(std::move(willing)), holding_(std::move(holding)) {
    Display* display = X11Display();
    if (!display || !window)
        return;
    protocols_ = XInternAtom(display, "WM_PROTOCOLS", False);
    takeFocus_ = XInternAtom(display, "WM_TAKE_FOCUS", False);
    activeWindow_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    frameExtents_ = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // An unmapped window of no use but to be asked about: the window
    // manager answers a question about it in turn with its other requests.
    probe_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe_, PropertyChangeMask);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KeyboardOffer::~KeyboardOffer() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (Display* display = X11Display(); display && probe_ != 0) {
        XDestroyWindow(display, probe_);
        XFlush(display);
    }
}

// Asks the window manager for the frames it would give the probe: it answers
// once it has handled every request made before, the activation Qt asked for
// the window included.
void KeyboardOffer::AskWindowManager() {
    Display* display = X11Display();
    if (!display || probe_ == 0)
        return;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe_;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    ++asked_;
}

bool KeyboardOffer::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !window_ || !window_->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto own = static_cast<xcb_window_t>(window_->internalWinId());
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* changed = static_cast<const xcb_property_notify_event_t*>(message);
        if (changed->window == probe_ && changed->atom == frameExtents_) {
            requested_ = false;
            if (++answered_ >= takeBackAt_ && takeBackAt_ != 0) {
                takeBackAt_ = 0;
                Regain();
            }
        }
        break;
    }
    case XCB_FOCUS_OUT: {
        const auto* out = static_cast<const xcb_focus_out_event_t*>(message);
        // A window manager's grab (Alt+Tab going round) is no loss yet, nor
        // the keyboard moving within the window.
        if (out->event == own && (out->mode == XCB_NOTIFY_MODE_NORMAL || out->mode == XCB_NOTIFY_MODE_WHILE_GRABBED) &&
            out->detail != XCB_NOTIFY_DETAIL_INFERIOR && out->detail != XCB_NOTIFY_DETAIL_POINTER)
            Lost();
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* offer = static_cast<const xcb_client_message_event_t*>(message);
        if (offer->window != own || offer->format != 32)
            break;
        if (offer->type == protocols_ && offer->data.data32[0] == takeFocus_) {
            Offered(offer->data.data32[1]);
        } else if (offer->type == activeWindow_ && offer->data.data32[0] == kFromApplication) {
            // The program's own request to activate the window (Qt makes
            // one for every modal window it shows), as the window manager
            // gets it: an offer it makes before it has answered the question
            // asked now answers that request. It may also turn the request
            // down and offer nothing.
            requested_ = true;
            AskWindowManager();
        }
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
    if (!std::exchange(requested_, false))
        Take(time, false);
    else if (opening_ == Opening::TakesKeyboard)
        Take(time, true);
}

void KeyboardOffer::Take(unsigned long time, bool opening) {
    Display* display = X11Display();
    if (!display || !window_ || (willing_ && !willing_()))
        return;
    const Window root = DefaultRootWindow(display);
    // A window manager offers the keyboard on a click as it handles the
    // press, before it lets the press through to the window (and the press
    // may be over by the time the offer is read): with the pointer over the
    // window, the offer is taken for a click. The offer that answers the
    // window's opening comes with no click.
    if (!opening) {
        Window pointerRoot = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned buttons = 0;
        XQueryPointer(display, root, &pointerRoot, &child, &rootX, &rootY, &x, &y, &buttons);
        if ((buttons & (Button1Mask | Button2Mask | Button3Mask)) ||
            window_->frameGeometry().contains(QPoint(rootX, rootY)))
            return;
    }
    const auto own = static_cast<Window>(window_->internalWinId());
    Window before = None;
    int revertTo = 0;
    XGetInputFocus(display, &before, &revertTo);
    // Opened from one of the program's windows, the user came from none of
    // another application's (the window the window manager gave the keyboard
    // as the program's window went away is not the user's choice).
    if (opening)
        cameFrom_ = 0;
    else if (before != own && before != None && before != PointerRoot && before != root)
        cameFrom_ = before;
    Hold(time);
}

void KeyboardOffer::Hold(unsigned long time) {
    Display* display = X11Display();
    const auto own = static_cast<Window>(window_->internalWinId());
    XSetInputFocus(display, own, RevertToParent, time);
    XSync(display, False);
    // The server leaves the keyboard where it is when another window was
    // given it after the time of the offer.
    Window now = None;
    int revertTo = 0;
    XGetInputFocus(display, &now, &revertTo);
    if (now != own || std::exchange(held_, true))
        return;
    if (holding_)
        holding_(true);
}

void KeyboardOffer::TakeBack(unsigned long cameFrom) {
    cameFrom_ = cameFrom;
    Regain();
    // Asked after the close, so answered after the window manager's own
    // handling of it.
    const unsigned long before = asked_;
    AskWindowManager();
    if (asked_ != before)
        takeBackAt_ = asked_;
}

// Nothing offered it: the time is the server's now, after the window
// manager's own choice. No click is waited for either: the keyboard was
// with the program's own window.
void KeyboardOffer::Regain() {
    if (!X11Display() || !window_ || !window_->isVisible() || !window_->testAttribute(Qt::WA_WState_Created) ||
        (willing_ && !willing_()))
        return;
    Hold(CurrentTime);
}

// Qt tells the window it lost the keyboard only a while later, and a button
// that has the keyboard then lets go of a click's press made meanwhile (the
// user clicked into another application, then on the button): no control
// keeps the keyboard from the moment the X server moved it.
void KeyboardOffer::Lost() {
    if (!std::exchange(held_, false))
        return;
    if (QWidget* focused = window_->focusWidget())
        focused->clearFocus();
    if (holding_)
        holding_(false);
}

void KeyboardOffer::GiveBack() {
    if (!window_ || cameFrom_ == 0 || !window_->testAttribute(Qt::WA_WState_Created))
        return;
    if (FocusHandback::HasKeyboard(window_->internalWinId()))
        (void)FocusHandback::GiveBack(cameFrom_, nullptr);
}
