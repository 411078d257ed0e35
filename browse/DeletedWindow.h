#pragma once

#include "core/DialogBase.h"

#include <QList>

class ListBox;
struct TrashItem;
class QLabel;
class QPushButton;

// "Deleted Passwords": the trash. Lists the trashed entries with their
// categories, shows one read-only, restores the selected ones into their
// categories (or "Unknown" when theirs is gone) and deletes them for good.
// Opened from the preferences window: DeletedWindow::Instance()->ShowModal().
class DeletedWindow : public DialogBase {
    Q_OBJECT

public:
    // The open window, or a new one filled afresh from the trash.
    static DeletedWindow* Instance();
    static bool Exists();

    void ShowModal();

    ListBox* Listbox1;
    QPushButton* btnRestore;
    QPushButton* btnView;
    QPushButton* btnDelete;
    QPushButton* btnClose;
    QLabel* Canvas1;
    QLabel* StaticText1;
    QLabel* stInfo;

    // List columns.
    enum Column { CategoryColumn, DescriptionColumn, IDColumn };

    void Listbox1_Change();
    void btnRestore_Action();
    void btnView_Action();
    void btnDelete_Action();
    void btnClose_Action();
    void Event_Open();
    void DoButtonStatus();
    // The list filled again from the trash; false (told, the list as it was)
    // when the read or the rows failed.
    bool ReadList();

private:
    friend class ImplicitInstance<DeletedWindow>;
    DeletedWindow();
    void BuildLayout();
    void ReloadMainLists(int categoryRow, int entryRow);
    // The list replaced by the items, sorted; false (the list as it was)
    // when there was no memory for them.
    [[nodiscard]] bool FillList(const QList<TrashItem>& items);
};
