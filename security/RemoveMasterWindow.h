#pragma once

#include "core/DialogBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Removes the master password: after the current password is given, the
// database file is rewritten without encryption. When that fails the file
// and its key stay as they were.
class RemoveMasterWindow : public DialogBase {
    Q_OBJECT

public:
    // The open dialog, or a new one; the dialog is destroyed when it closes.
    static RemoveMasterWindow* Instance() { return ImplicitInstance<RemoveMasterWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<RemoveMasterWindow>::Exists(); }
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
    void cbShow_Action();
    void btnCancel_Action();
    void btnOk_Action();

protected:
    void reject() override;

private:
    friend class ImplicitInstance<RemoveMasterWindow>;
    RemoveMasterWindow();
};
