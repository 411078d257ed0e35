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
// so a click on a button acts for the application the user is filling in).
// It remembers the window that had the keyboard just before it took it: the
// window the user came from.
//
// As it opens modally, Qt asks the window manager to activate it, and the
// window manager's offer in answer (if it makes one) is no request of the
// user's: the window then either takes the keyboard (opened from one of the
// program's windows) or leaves it where it is.
class KeyboardOffer : public QAbstractNativeEventFilter {
public:
    enum class Opening {
        LeavesKeyboard,  // the keyboard stays with the application in front
        TakesKeyboard,   // opened from one of the program's windows: it takes it
    };

    // `willing` says whether the window takes the keyboard now (a window
    // manager also offers it on its own, when the window that had it closes);
    // `holding` is called with true each time it has taken it, and with false
    // once it has lost it again.
    KeyboardOffer(QWidget* window, Opening opening, std::function<bool()> willing,
                  std::function<void(bool)> holding = {});
    ~KeyboardOffer() override;
    KeyboardOffer(const KeyboardOffer&) = delete;
    KeyboardOffer& operator=(const KeyboardOffer&) = delete;

    // The X window that had the keyboard when the user last gave the window
    // the keyboard; 0 while it has not taken it, or took it as it opened
    // (the user came from one of the program's own windows).
    unsigned long CameFrom() const { return cameFrom_; }

    // After a window of the program's own that had the keyboard (a message
    // the window showed) has closed: the window takes the keyboard itself,
    // at once and again once the window manager has dealt with that close
    // (it gives the keyboard to a window of its choice then), unless it is
    // unwilling by then. `cameFrom` becomes the window the user came from.
    void TakeBack(unsigned long cameFrom);

    // For a window that lends the keyboard back as it closes: when it holds
    // the keyboard, the window it came from gets it back, and this returns
    // once the X server says that window has it (or it has gone).
    void GiveBack();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Offered(unsigned long time);
    void Take(unsigned long time, bool opening);
    // Gives the window the keyboard as of `time`; tells `holding_` once the
    // X server says it has it.
    void Hold(unsigned long time);
    void Regain();
    void Lost();
    void AskWindowManager();

    QPointer<QWidget> window_;
    Opening opening_;
    std::function<bool()> willing_;
    std::function<void(bool)> holding_;
    unsigned long cameFrom_ = 0;
    unsigned long protocols_ = 0;
    unsigned long takeFocus_ = 0;
    unsigned long activeWindow_ = 0;
    unsigned long frameExtents_ = 0;
    unsigned long probe_ = 0;
    bool requested_ = false;  // an offer now answers the program's own request
    bool held_ = false;
    // The window manager's answers to the questions about the probe, counted
    // as they are asked and as they come: the keyboard is taken back at the
    // answer to the question asked for it.
    unsigned long asked_ = 0;
    unsigned long answered_ = 0;
    unsigned long takeBackAt_ = 0;
};
