#pragma once

#include "core/DialogBase.h"

class QCheckBox;
class HelpIcon;
class QLabel;
class QLineEdit;
class QPushButton;

// Sets a first master password or replaces the current one. The database
// file is rewritten with the new key as a whole; the old file and key stay
// in force when that fails.
class ChangeMasterWindow : public DialogBase {
    Q_OBJECT

public:
    // The open dialog, or a new one; the dialog is destroyed when it closes.
    static ChangeMasterWindow* Instance() { return ImplicitInstance<ChangeMasterWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<ChangeMasterWindow>::Exists(); }
    ~ChangeMasterWindow() override;
    void ShowModal();

    QPushButton* btnCancel;
    QPushButton* btnOk;
    QLineEdit* edCurrent;
    QLabel* StaticText1;
    QLabel* Canvas1;
    QLineEdit* edNew;
    QLabel* StaticText3;
    QCheckBox* cbShow;
    HelpIcon* Canvas2;
    QLabel* StaticText4;
    QLineEdit* edRepeat;
    QLabel* StaticText5;

    void Event_Open();
    void Canvas2_MouseDown();
    void cbShow_Action();
    void btnCancel_Action();
    void btnOk_Action();

protected:
    void reject() override;

private:
    friend class ImplicitInstance<ChangeMasterWindow>;
    ChangeMasterWindow();
    void Refuse(const QString& message, QLineEdit* field);
    void ChangeKey(const QString& newKey);
};
