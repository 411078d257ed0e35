#pragma once

#include "core/DialogBase.h"

#include <QString>

class HelpIcon;
class ListBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class RowArranger;

// The entry editor: description, named fields with masks, notes, the file to
// launch, the auto-complete command script and the secure code. The main
// window fills it (MainWindow::EditPassword) and reads App::WasSaved once it
// has closed; the editor writes the entry and refreshes the entry list itself.
class PasswordWindow : public DialogBase {
    Q_OBJECT

public:
    // The implicit instance: the open editor, or a new one.
    static PasswordWindow* Instance() { return ImplicitInstance<PasswordWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<PasswordWindow>::Exists(); }

    PasswordWindow();
    ~PasswordWindow() override;

    // The entry's auto-complete command script (the Cmd column).
    QString CmdStr;
    // True once the secure code was edited since the editor was filled.
    bool SecureCodeChanged = false;

    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* StaticText5;
    QPlainTextEdit* edNotes;
    QLineEdit* edDescription;
    QLabel* StaticText6;
    QPushButton* btnCommands;
    HelpIcon* Canvas2;
    QLabel* StaticText9;
    QLineEdit* edSecureCode;
    QCheckBox* cbReveal;
    QPushButton* btnMake;
    ListBox* Listbox1;
    QLabel* StaticText11;
    QLabel* StaticText12;
    QLineEdit* edFieldValue;
    QCheckBox* cbMask;
    QLineEdit* edFile;
    QLabel* StaticText13;
    QToolButton* btnDelete;
    QToolButton* btnFile;
    QToolButton* btnSave;
    QComboBox* edFieldName;
    QToolButton* btnCopy;
    QToolButton* btnClear;

    void ShowModal();  // closing deletes the editor

    // Buttons and controls
    void btnOk_Action();
    void btnCancel_Action();
    void btnCommands_Action();
    void Canvas2_MouseDown();
    void edSecureCode_TextChange();
    void cbReveal_Action();
    void btnMake_Action();
    void Listbox1_CellClick(int row);
    // The list's context menu: "Copy to clipboard", "Delete", "Open URL".
    void Listbox1_ContextMenu(const QPoint& at);
    void Listbox1_ContextualMenuAction(const QString& item);
    bool edFieldValue_KeyDown(QKeyEvent* event);
    void cbMask_Action();
    void StaticText13_MouseDown();
    void btnDelete_Action();
    void btnFile_Action();
    void btnSave_Action();
    void btnCopy_Action();
    void btnClear_Action();
    bool edDescription_KeyDown(QKeyEvent* event);
    // Return moves on to the name box with its text selected, as Tab does, so
    // the next name typed replaces the last one rather than joining it.
    void MoveOnToFieldName();

    void Event_Open();
    void Event_Close();

    void DeleteFieldsFromListBox();
    void CopyListBoxValue();
    void SaveFieldData();

    // The field names in list order ("<" + name + ">"), then "<File>" and "<Notes>".
    QStringList FieldReferences() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void LayOut();
    void ConnectEvents();
    // The default script: first field, TAB, second field, ENTER.
    void MakeDefaultScript();
    // Saves the entry; false when it stays open (refused or failed).
    bool SaveEntry();

    RowArranger* rows_ = nullptr;
    bool closed_ = false;
    // Set while the editor itself moves the list's selection (removing rows,
    // a right-click): only the user's moves load a row into the inputs.
    bool movingSelection_ = false;
};
