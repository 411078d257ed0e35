#pragma once

#include "core/DialogBase.h"

class ListBox;
class QAction;
class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
struct Entry;

// "Record Detail": one entry, live or from the trash, shown read-only: its
// description, fields (masked values as stars), file, notes and commands.
// The window never touches the database; its callers read the row and hand
// it to ShowEntry.
class DeletedViewWindow : public DialogBase {
    Q_OBJECT

public:
    // The open window, or a new one with empty controls.
    static DeletedViewWindow* Instance();
    static bool Exists();

    // Shows an entry the one way every caller does: an entry with a secure
    // code only once its code was typed; then the controls filled from the
    // row and the window shown modally. False when the code was refused.
    static bool ShowEntry(const Entry& entry);

    void ShowModal();
    // Widens the window (up to two thirds of the screen) so that the file
    // and the commands show whole, as they do with smaller text, each from
    // its start. ShowModal does it once the boxes are filled.
    void FitToTexts();

    QPushButton* btnCancel;
    QLineEdit* edDescription;
    QPushButton* btnOpen;
    QLineEdit* edFile;
    QPlainTextEdit* edNotes;
    ListBox* Listbox1;
    QLabel* StaticText9;
    QLabel* StaticText10;
    QLineEdit* edCmd;

    void btnCancel_Action();
    void edDescription_MouseDown(const QPoint& at);
    void btnOpen_Action();
    void edFile_ContextualMenuAction(QAction* item);
    void edFile_ConstructContextualMenu(QMenu* base);
    void edNotes_ContextualMenuAction(QAction* item);
    void edNotes_ConstructContextualMenu(QMenu* base);
    void edCmd_DropObject(const QString& path);
    void edCmd_MouseDown(const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ImplicitInstance<DeletedViewWindow>;
    DeletedViewWindow();
    void BuildLayout();
    void ConnectEvents();
    // The menus open at `at`, in the field's coordinates (its viewport's for the notes).
    void PopUpFileMenu(const QPoint& at);
    void PopUpNotesMenu(const QPoint& at);
};
