#pragma once

#include "core/DialogBase.h"

#include <QString>
#include <QStringList>

class HelpIcon;
class ListBox;
class RowArranger;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits one entry's auto-complete command script as a list of steps, one
// per row, in playing order. The opener hands over the script it owns
// (LoadScript) and fills the field choices (pmField); OK writes the list back
// into that script, each step preceded by a tab, unless the list is empty.
class CommandsWindow : public DialogBase {
    Q_OBJECT

public:
    // The implicit instance: the open editor, or a new one.
    static CommandsWindow* Instance() { return ImplicitInstance<CommandsWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<CommandsWindow>::Exists(); }

    CommandsWindow();
    ~CommandsWindow() override;

    // The steps of a script: every run of characters between tabs that is
    // not empty, in order.
    static QStringList SplitScript(const QString& script);
    // The script of a list of steps: a tab before every step.
    static QString JoinScript(const QStringList& steps);

    // Shows `script`'s steps; OK writes into it. The script must outlive the window.
    void LoadScript(QString* script);
    QStringList Steps() const;  // the rows of the list, in order

    ListBox* Listbox1;
    QPushButton* btnClear;
    QPushButton* btnRemove;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QLabel* StaticText1;
    QComboBox* pmField;
    QPushButton* btnField;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QLineEdit* edText;
    QPushButton* btnKey;
    QLabel* StaticText4;
    QComboBox* pmKey;
    QPushButton* btnText;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    HelpIcon* Canvas1;
    QLabel* Canvas2;

    void ShowModal();  // closing deletes the editor

    void btnClear_Action();
    void btnRemove_Action();
    void btnUp_Action();
    void btnDown_Action();
    void btnField_Action();
    void btnKey_Action();
    void btnText_Action();
    void btnOK_Action();
    void btnCancel_Action();
    void Canvas1_MouseDown();
    void Event_Open();

private:
    void Append(const QString& step);

    RowArranger* rows_ = nullptr;
    QString* script_ = nullptr;
};
