#include "platform/WholeOnScreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The frame of the program's last window the window manager framed: the
// best guess for a window it has not framed yet.
QMargins lastFrameSeen;

QMargins MarginsOf(const QWindow* handle) { return handle ? handle->frameMargins() : QMargins(); }

// One side: kept when the frame lies within [low, high]; moved in otherwise,
// to `low` when the frame is longer than the side.
int Fit(int wanted, int length, int low, int high) {
    if (wanted + length > high + 1)
        wanted = high + 1 - length;
    return std::max(wanted, low);
}

}  // namespace

QPoint WholeOnScreen::Place(const QPoint& wanted, const QSize& frame, const QRect& available) {
    return {Fit(wanted.x(), frame.width(), available.left(), available.right()),
            Fit(wanted.y(), frame.height(), available.top(), available.bottom())};
}

WholeOnScreen::WholeOnScreen(QWidget* window) : QObject(window), window_(window) {}

void WholeOnScreen::Move(QWidget* window, const QPoint& wanted) {
    auto* keeper = window->findChild<WholeOnScreen*>(QString(), Qt::FindDirectChildrenOnly);
    if (!keeper) {
        keeper = new WholeOnScreen(window);
        window->installEventFilter(keeper);
    }
    keeper->wanted_ = wanted;
    keeper->placed_ = keeper->Fitted();
    window->move(keeper->placed_);
    // A window already on the screen has its frame; one still to be shown
    // is checked once the window manager has framed it.
    keeper->checkWhenShown_ = !(window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed());
}

QMargins WholeOnScreen::Frame() const {
    const QMargins own = MarginsOf(window_->windowHandle());
    return own.isNull() ? lastFrameSeen : own;
}

QPoint WholeOnScreen::Fitted() const {
    const QRect frame = QRect(wanted_, window_->size()).marginsAdded(Frame());
    const QSize size = frame.size();
    QScreen* screen = QGuiApplication::screenAt(QRect(wanted_, size).center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? Place(wanted_, size, screen->availableGeometry()) : wanted_;
}

bool WholeOnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) {
        // Exposure is told to the window's handle, which exists by now.
        if (QWindow* handle = window_->windowHandle())
            handle->installEventFilter(this);
    } else if (checkWhenShown_ && event->type() == QEvent::Expose && watched == window_->windowHandle() &&
               window_->windowHandle()->isExposed()) {
        checkWhenShown_ = false;
        const QMargins frame = MarginsOf(window_->windowHandle());
        if (!frame.isNull())
            lastFrameSeen = frame;
        const QPoint fitted = Fitted();
        if (fitted != placed_) {
            placed_ = fitted;
            window_->move(fitted);
        }
    }
    return false;
}
