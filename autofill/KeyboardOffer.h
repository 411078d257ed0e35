#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <functional>

class QWidget;

// Lets a window that never takes the keyboard on a click take it when the
// user asks the window manager for it by other means (Alt+Tab, a task bar,
// a pager). Such a window tells the window manager it takes no keyboard by
// itself (Qt::WindowDoesNotAcceptFocus) and is offered it with WM_TAKE_FOCUS
// instead; it takes the keyboard then, unless the offer comes with a click
// (the pointer is over the window: a click leaves the keyboard where it is,
// so a click on a button acts for the application the user is filling in)
// or answers the program's own
// request as the window maps (Qt asks for the activation of every modal
// window it shows; showing takes no keyboard either). It remembers the
// window that had the keyboard just before it took it: the window the user
// came from.
class KeyboardOffer : public QAbstractNativeEventFilter {
public:
    // `willing` says whether the window takes the keyboard now (a window
    // manager also offers it on its own, when the window that had it closes);
    // `taken` is called each time it has taken it.
    KeyboardOffer(QWidget* window, std::function<bool()> willing, std::function<void()> taken = {});
    ~KeyboardOffer() override;
    KeyboardOffer(const KeyboardOffer&) = delete;
    KeyboardOffer& operator=(const KeyboardOffer&) = delete;

    // The X window that had the keyboard when the window last took it; 0
    // while it has not taken it.
    unsigned long CameFrom() const { return cameFrom_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Offered(unsigned long time);
    void Take(unsigned long time);

    QPointer<QWidget> window_;
    std::function<bool()> willing_;
    std::function<void()> taken_;
    unsigned long cameFrom_ = 0;
    unsigned long protocols_ = 0;
    unsigned long takeFocus_ = 0;
    bool mappedModal_ = false;  // the window has just mapped as a modal window
};
