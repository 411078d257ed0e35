#pragma once

#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// Removes the master password: after the current password is given, the
// database file is rewritten without encryption. When that fails the file
// and its key stay as they were.
class RemoveMasterWindow : public QDialog {
    Q_OBJECT

public:
    // The open dialog, or a new one; the dialog is destroyed when it closes.
    static RemoveMasterWindow* Instance();
    static bool Exists();
    ~RemoveMasterWindow() override;
    void ShowModal();

    QPushButton* btnCancel;
    QPushButton* btnOk;
    QLineEdit* edCurrent;
    QLabel* StaticText1;
    QLabel* Canvas1;
    QLabel* StaticText2;
    QCheckBox* cbShow;

    void Event_Open();
    void Event_KeyDown(QKeyEvent* event);
    bool edCurrent_KeyDown(QKeyEvent* event);
    void edCurrent_MouseDown();
    void cbShow_Action();
    void btnCancel_Action();
    void btnOk_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    RemoveMasterWindow();
};
