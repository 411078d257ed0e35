#pragma once

#include "core/DialogBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The master-password prompt shown at start and when the hidden main window
// comes back. It answers through App::MasterPassword: the trimmed text on OK,
// "" on Quit. It has no close box and Escape does nothing, so it is left only
// through OK with a non-blank entry or Quit.
class LogInWindow : public DialogBase {
    Q_OBJECT

public:
    // The open prompt, or a new one; a prompt is destroyed when it closes.
    static LogInWindow* Instance() { return ImplicitInstance<LogInWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<LogInWindow>::Exists(); }
    ~LogInWindow() override;
    void ShowModal();

    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* StaticText1;
    QLineEdit* edPassword;
    QLabel* Canvas1;
    QCheckBox* cbReveal;

    void Event_Open();
    void btnOk_Action();
    void btnCancel_Action();
    void cbReveal_Action();

protected:
    void reject() override;

private:
    friend class ImplicitInstance<LogInWindow>;
    LogInWindow();
};
