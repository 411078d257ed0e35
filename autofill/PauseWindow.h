#pragma once

#include "core/DialogBase.h"

class QLabel;
class QPushButton;

// Holds an auto-complete run at a "PAUSE" command until the user chooses
// Continue or Abort. It floats above every application and never takes the
// keyboard, so the user can get the other application ready meanwhile.
class PauseWindow : public DialogBase {
    Q_OBJECT

public:
    explicit PauseWindow(QWidget* parent = nullptr);
    static PauseWindow* Instance() { return ImplicitInstance<PauseWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<PauseWindow>::Exists(); }

    QLabel* StaticText1 = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* btnAbort = nullptr;
    QLabel* Canvas1 = nullptr;

    void btnContinue_Action();
    void btnAbort_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The buttons are the only ways out: each one sets the answer first.
    void closeEvent(QCloseEvent* event) override;

private:
    bool answered_ = false;
};
