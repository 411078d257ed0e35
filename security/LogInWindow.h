#pragma once

#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The master-password prompt shown at start and when the hidden main window
// comes back. It answers through App::MasterPassword: the trimmed text on OK,
// "" on Quit. It has no close box and Escape does nothing, so it is left only
// through OK with a non-blank entry or Quit.
class LogInWindow : public QDialog {
    Q_OBJECT

public:
    // The open prompt, or a new one; a prompt is destroyed when it closes.
    static LogInWindow* Instance();
    static bool Exists();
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
    bool edPassword_KeyDown(QKeyEvent* event);
    void edPassword_MouseDown();
    void cbReveal_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    LogInWindow();
};
