#pragma once

#include "core/DialogBase.h"

#include <memory>

class KeyboardOffer;
class QLabel;
class QPushButton;

// Holds an auto-complete run at a "PAUSE" command until the user chooses
// Continue or Abort. It floats above every application and takes no keyboard
// when shown or clicked, so the user can get the other application ready
// meanwhile. The user may give it the keyboard through the window manager
// (Alt+Tab): Tab then reaches Continue and Abort and Space pushes them, and
// as it closes the window the user came from gets the keyboard back.
class PauseWindow : public DialogBase {
    Q_OBJECT

public:
    explicit PauseWindow(QWidget* parent = nullptr);
    ~PauseWindow() override;
    static PauseWindow* Instance() { return ImplicitInstance<PauseWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<PauseWindow>::Exists(); }

    QLabel* StaticText1 = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* btnAbort = nullptr;
    QLabel* Canvas1 = nullptr;

    void btnContinue_Action();
    void btnAbort_Action();
    // The window has taken the keyboard (held) or lost it again: the buttons
    // take the keyboard only meanwhile, from Continue.
    void HoldKeyboard(bool held);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The buttons are the only ways out: each one sets the answer first.
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    bool answered_ = false;
    std::unique_ptr<KeyboardOffer> keyboardOffer_;
};
