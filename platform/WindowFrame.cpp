#include "platform/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

Display* X11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace

WindowFrame::WindowFrame(QWidget* window) : QObject(window), window_(window) {}

void WindowFrame::Follow(QWidget* window) {
    if (window->findChild<WindowFrame*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new WindowFrame(window));
}

bool WindowFrame::Titled(Qt::WindowFlags flags) {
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
    return {HintFunctions | HintDecorations, functions, decorations, 0, 0};
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) {
        // Before the window maps, and again once Qt has written its own hints.
        Write();
        QTimer::singleShot(0, this, &WindowFrame::Write);
    }
    return false;
}

void WindowFrame::Write() {
    Display* display = OnX11() ? X11Display() : nullptr;
    if (!display || !window_->isWindow() || !window_->testAttribute(Qt::WA_WState_Created))
        return;
    const bool resizable = window_->minimumSize() != window_->maximumSize();
    const MotifHints hints = HintsFor(window_->windowFlags(), resizable);
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, static_cast<Window>(window_->winId()), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints.data()), static_cast<int>(hints.size()));
    XFlush(display);
}
