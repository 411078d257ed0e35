/*
 * Writes X11 window-manager hints for Qt windows through Xlib. It writes _MOTIF_WM_HINTS derived
 * from the window flags and, under Openbox, a window type. One event filter per window does the
 * work; it is a QObject child of the window, so the window owns it. Follow creates the filter, and
 * WithoutMinimise sets a flag on it. On each Show the hints are written at once and again after
 * the event loop turns. Off X11, or before the native window exists, nothing is written.
 */
#include "platform/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// "xcb" is the name of Qt's X11 platform plugin.
bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

Display* X11Display() {
    // qGuiApp is null before the application object exists, and the native interface is null when
    // not on X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The name the running window manager gives itself (_NET_SUPPORTING_WM_CHECK),
// asked each time: a window manager may be replaced while the program runs.
QByteArray WindowManagerName(Display* display) {
    const auto windowProperty = [display](Window window, const char* name, Atom type) {
        QByteArray value;
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type, &actual, &format,
                               &items, &after, &data) == Success &&
            data) {
            // Xlib returns format-32 data as an array of long, so each item takes sizeof(long)
            // bytes rather than 4. For formats 8 and 16 the byte count is items * format / 8.
            value = QByteArray(reinterpret_cast<const char*>(data),
                               format == 32 ? int(items * sizeof(long)) : int(items * unsigned(format) / 8));
            XFree(data);
        }
        return value;
    };
    const QByteArray check = windowProperty(DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // Fewer bytes than one window id means no compliant window manager is running.
    if (check.size() < int(sizeof(long)))
        return {};
    const auto manager = static_cast<Window>(*reinterpret_cast<const long*>(check.constData()));
    // This is empty when the name is absent, so such a manager is never taken for Openbox.
    return windowProperty(manager, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
}

}  // namespace

WindowFrame::WindowFrame(QWidget* window) : QObject(window), window_(window) {}

void WindowFrame::Follow(QWidget* window) {
    // At most one filter per window, so repeated calls do not write twice on each show.
    if (window->findChild<WindowFrame*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new WindowFrame(window));
}

void WindowFrame::WithoutMinimise(QWidget* window) {
    Follow(window);
    // Follow has just ensured the child exists, so findChild cannot return null here.
    window->findChild<WindowFrame*>(QString(), Qt::FindDirectChildrenOnly)->withoutMinimise_ = true;
}

bool WindowFrame::Titled(Qt::WindowFlags flags) {
    // Frameless means no title, and CustomizeWindowHint without WindowTitleHint means no title;
    // plain flags mean a title.
    return !flags.testFlag(Qt::FramelessWindowHint) &&
           (!flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowTitleHint));
}

WindowFrame::MotifHints WindowFrame::HintsFor(Qt::WindowFlags flags, bool resizable) {
    const bool customised = flags.testFlag(Qt::CustomizeWindowHint);
    const bool titled = Titled(flags);
    // Without CustomizeWindowHint Qt gives a dialog its close button.
    const bool close = flags.testFlag(Qt::WindowCloseButtonHint) || (titled && !customised);
    const bool minimise = titled && flags.testFlag(Qt::WindowMinimizeButtonHint);
    const bool maximise = titled && resizable && flags.testFlag(Qt::WindowMaximizeButtonHint);

    // Moving and a border are always allowed, so a window without a title still gets a frame.
    long functions = FunctionMove;
    long decorations = DecorBorder;
    if (resizable) {
        functions |= FunctionResize;
        decorations |= DecorResizeHandle;
    }
    if (titled)
        decorations |= DecorTitle;
    if (titled && (flags.testFlag(Qt::WindowSystemMenuHint) || close))
        decorations |= DecorMenu;
    if (minimise) {
        functions |= FunctionMinimise;
        decorations |= DecorMinimise;
    }
    if (maximise) {
        functions |= FunctionMaximise;
        decorations |= DecorMaximise;
    }
    if (close)
        functions |= FunctionClose;
    // The flags field marks only the functions and decorations fields as valid, so the input mode
    // and status fields are ignored.
    return {HintFunctions | HintDecorations, functions, decorations, 0, 0};
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) {
        // Before the window maps, and again once Qt has written its own hints.
        Write();
        // A zero-delay timer runs after events already queued, so this write replaces the hints Qt
        // writes as it shows the window.
        QTimer::singleShot(0, this, &WindowFrame::Write);
        if (withoutMinimise_) {
            WriteType();
            // Every press in the window passes its window handle first,
            // whichever of its controls takes it.
            if (QWindow* handle = window_->windowHandle())
                handle->installEventFilter(this);
        }
    } else if (withoutMinimise_ && event->type() == QEvent::MouseButtonPress && watched != window_ &&
               !window_->isActiveWindow()) {
        // Pressing in the window's controls gives it the keyboard, which openbox would otherwise
        // give only for a click in the title bar.
        window_->activateWindow();
    }
    return false;
}

// Written before the window maps: openbox reads the type as it takes the
// window in. Qt writes the type only when the window's flags change.
void WindowFrame::WriteType() {
    Display* display = OnX11() ? X11Display() : nullptr;
    if (!display || !window_->isWindow() || !window_->testAttribute(Qt::WA_WState_Created) ||
        WindowManagerName(display) != "Openbox")
        return;
    // _NET_WM_WINDOW_TYPE lists types in order of preference, so a manager that ignores the
    // toolbar type falls back to dialog.
    const Atom types[] = {XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLBAR", False),
                          XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False)};
    XChangeProperty(display, static_cast<Window>(window_->winId()), XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                    XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(types), 2);
    // The flush sends the property at once, before the window is mapped.
    XFlush(display);
}

void WindowFrame::Write() {
    Display* display = OnX11() ? X11Display() : nullptr;
    // Native windows only: checking WA_WState_Created avoids having winId() create one.
    if (!display || !window_->isWindow() || !window_->testAttribute(Qt::WA_WState_Created))
        return;
    // Equal minimum and maximum sizes mean a fixed size, so the window gets no resize function, no
    // resize handle and no maximise.
    const bool resizable = window_->minimumSize() != window_->maximumSize();
    const MotifHints hints = HintsFor(window_->windowFlags(), resizable);
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // By Motif convention the property's type is its own atom, holding five 32-bit-format items.
    XChangeProperty(display, static_cast<Window>(window_->winId()), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints.data()), static_cast<int>(hints.size()));
    XFlush(display);
}
