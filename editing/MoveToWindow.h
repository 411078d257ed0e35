#pragma once

#include "core/DialogBase.h"

class ListBox;
class QLabel;
class QPushButton;

// Moves the entries selected in the main window into another category. It
// lists every category but the current one and reads the main window's
// selections itself; the move is one transaction: all entries or none.
class MoveToWindow : public DialogBase {
    Q_OBJECT

public:
    // The implicit instance: the open dialog, or a new one.
    static MoveToWindow* Instance() { return ImplicitInstance<MoveToWindow>::Get(); }

    MoveToWindow();
    ~MoveToWindow() override;

    QLabel* stMsg;
    QLabel* Canvas1;
    ListBox* Listbox1;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void ShowModal();  // closing deletes the dialog

    bool Listbox1_KeyDown(QKeyEvent* event);
    void btnOk_Action();
    void btnCancel_Action();
    void Event_Open();
    // The categories read again into the list; false (told, the list as it
    // was) when the read or the rows failed.
    bool ReadList();
};
