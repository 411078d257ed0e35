#pragma once

#include "core/DialogBase.h"

class HelpIcon;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SmartColorWell;

// The preferences: the switches and the auto-complete colour are stored by
// OK and by nothing else; the buttons that act on the database or the
// master password act at once, and Cancel does not undo them.
class PrefsWindow : public DialogBase {
    Q_OBJECT

public:
    // The implicit instance: the open window, or a new one.
    static PrefsWindow* Instance() { return ImplicitInstance<PrefsWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<PrefsWindow>::Exists(); }

    PrefsWindow();
    ~PrefsWindow() override;

    void ShowModal();  // closing deletes the window

    QPushButton* btnSave;
    QPushButton* btnCancel;
    HelpIcon* Canvas2;
    QTabWidget* TabPanel1;
    QLabel* StaticText5;
    QCheckBox* cbCloseAuto;
    QLabel* StaticText6;
    QCheckBox* cbDoubleClickEdit;
    QCheckBox* cbClearAfterQuit;
    QPushButton* btnManage;
    QCheckBox* cbPermDelete;
    QCheckBox* cbConfirm;
    QPushButton* btnBrowse;
    QPushButton* btnBackup;
    QPushButton* btnVacuum;
    QLabel* StaticText1;
    QLineEdit* edLocation;
    QLabel* StaticText7;
    SmartColorWell* ColourPick;
    QLabel* StaticText8;
    QLabel* StaticText9;
    QLabel* StaticText10;
    QPushButton* btnRemove;
    QPushButton* btnSet;
    QCheckBox* cbMaster;

    void btnSave_Action();
    void btnCancel_Action();
    void Canvas2_MouseDown();
    void TabPanel1_Change();
    void btnManage_Action();
    void cbPermDelete_Action();
    void btnBrowse_Action();
    void btnBackup_Action();
    void btnVacuum_Action();
    void btnRemove_Action();
    void btnSet_Action();
    void Event_Open();

private:
    QWidget* BuildGeneralTab();
    QWidget* BuildDatabaseTab();
    void EnableRemove();
};
