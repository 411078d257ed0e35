/*
 * Lists the entries in the trash and lets the user restore, view or permanently delete them. The
 * constructor builds the dialog and calls Event_Open, which reads the rows from TrashStore on the
 * connected database into three columns: category, description and id. Restore and delete walk the
 * selected rows from last to first and remove each row that succeeds. After a restore, the main
 * window's lists are reloaded with the selection they had before. DoButtonStatus runs after every
 * change of selection or content; it enables the action buttons and shows the row count.
 */
#include "browse/DeletedWindow.h"

#include "browse/DeletedViewWindow.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/ListFailure.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "data/TrashStore.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/GrownList.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kExplanation =
    "When \"Save deleted passwords\" is enabled, any passwords you delete will be 'saved' here - where you can "
    "choose to restore them or delete them permanently. Saving deleted passwords will make the database larger, "
    "and it is up to you maintain this list and delete entries when the list grows very large.";

// "1 item", "2 items", "1,234 items": digits grouped by the system's separator.
QString CountText(int count) {
    // Group separators are forced on. For an English locale, 1234 gives "1,234 items", 1 gives "1
    // item" and 0 gives "0 items".
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

DeletedWindow* DeletedWindow::Instance() { return ImplicitInstance<DeletedWindow>::Get(); }

bool DeletedWindow::Exists() { return ImplicitInstance<DeletedWindow>::Exists(); }

DeletedWindow::DeletedWindow() {
    SetUpWindow(QStringLiteral("DeletedWindow"), QStringLiteral("Deleted Passwords"));

    Listbox1 = new ListBox(3, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->SetHeading(CategoryColumn, QStringLiteral("Category"));
    Listbox1->SetHeading(DescriptionColumn, QStringLiteral("Description"));
    // The two headed columns split the width 40 to 60.
    Listbox1->SetColumnWidths(QStringLiteral("40%,60%"));
    // Extended selection lets Shift and Ctrl select several rows, which Restore and Delete act on
    // together.
    Listbox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Listbox1->setAccessibleName(QStringLiteral("Deleted passwords"));
    btnRestore = NewButton(QStringLiteral("Restore"), QStringLiteral("btnRestore"), this);
    btnRestore->setToolTip(QStringLiteral("Restore this password"));
    btnView = NewButton(QStringLiteral("View"), QStringLiteral("btnView"), this);
    btnView->setToolTip(QStringLiteral("View the content of the selected password"));
    btnDelete = NewButton(QStringLiteral("Delete"), QStringLiteral("btnDelete"), this);
    btnDelete->setToolTip(QStringLiteral("Permanently delete these passwords"));
    btnClose = NewButton(QStringLiteral("Close"), QStringLiteral("btnClose"), this);
    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    StaticText1 = NewLabel(QString::fromLatin1(kExplanation), QStringLiteral("StaticText1"), this);
    StaticText1->setWordWrap(true);
    UseSmallText(StaticText1);
    stInfo = NewLabel(QStringLiteral("How many?"), QStringLiteral("stInfo"), this);
    UseSmallText(stInfo);

    SetEscapeButton(btnClose);
    BuildLayout();
    connect(Listbox1, &ListBox::Change, this, &DeletedWindow::Listbox1_Change);
    connect(btnRestore, &QPushButton::clicked, this, &DeletedWindow::btnRestore_Action);
    connect(btnView, &QPushButton::clicked, this, &DeletedWindow::btnView_Action);
    connect(btnDelete, &QPushButton::clicked, this, &DeletedWindow::btnDelete_Action);
    connect(btnClose, &QPushButton::clicked, this, &DeletedWindow::btnClose_Action);
    // The list is filled while the dialog is built, before ShowModal displays it.
    Event_Open();
}

void DeletedWindow::BuildLayout() {
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(StaticText1, 1, Qt::AlignTop);
    top->addWidget(Canvas1, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnView);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->setSpacing(8);
    layout->addLayout(top);
    Listbox1->setMinimumHeight(207);
    Listbox1->setMaximumHeight(207);  // the list scrolls; the window keeps its designed size
    layout->addWidget(Listbox1, 1);
    layout->addWidget(stInfo);
    layout->addLayout(buttons);
    // The dialog keeps this designed size.
    FixSize(this, 487, 360);
}

void DeletedWindow::ShowModal() {
    PlaceOverFrontWindow(this);
    Listbox1->setFocus();
    exec();  // the window is destroyed when it closes
}

void DeletedWindow::Event_Open() {
    Canvas1->setPixmap(trash_48());
    Listbox1->SetSortedColumn(CategoryColumn);
    // The first row is selected only when the read worked and found rows. The buttons are updated
    // in every case.
    if (ReadList() && Listbox1->ListCount() > 0) {
        Listbox1->ScrollToRow(0);
        Listbox1->SetListIndex(0);
    }
    DoButtonStatus();
}

// Read aside and shown whole and sorted: a read that fails, or finds no
// memory for the rows, is told and leaves the list as it was.
bool DeletedWindow::ReadList() {
    Database* db = App::ConnectedDatabase();
    // With no connected database the list is emptied, and this does not count as a failed read.
    if (!db) {
        Listbox1->DeleteAllRows();
        return true;
    }
    const std::optional<QList<TrashItem>> items = TrashStore(*db).List();
    // A failed read is reported and the rows already shown stay as they were.
    if (!items) {
        App::Instance()->DisplayDatabaseError(false);
        return false;
    }
    if (!FillList(*items)) {
        ListFailure::TellNoMemory();
        return false;
    }
    return true;
}

bool DeletedWindow::FillList(const QList<TrashItem>& items) {
    // The rows are built aside. Any exception while building them returns false before the list is
    // touched, and ReplaceRows then swaps all rows in at once. Each row holds the category, the
    // description and the id as decimal text.
    QList<QStringList> rows;
    try {
        for (const TrashItem& item : items)
            rows.append(GrownList({item.category, item.description, QString::number(item.id)}));
    } catch (...) {
        return false;
    }
    return Listbox1->ReplaceRows(rows);
}

void DeletedWindow::DoButtonStatus() {
    const bool selected = Listbox1->SelCount() > 0;
    btnRestore->setEnabled(selected);
    btnView->setEnabled(selected);
    btnDelete->setEnabled(selected);
    // Close is always enabled. The count covers all rows, not only the selected ones.
    btnClose->setEnabled(true);
    stInfo->setText(CountText(Listbox1->ListCount()));
}

void DeletedWindow::Listbox1_Change() { DoButtonStatus(); }

void DeletedWindow::ReloadMainLists(int categoryRow, int entryRow) {
    // Nothing happens without a main window. The rows passed in are the selections saved before
    // the change.
    if (!MainWindow::Exists())
        return;
    MainWindow::Instance()->UpdateCategoryList(categoryRow);
    MainWindow::Instance()->UpdatePasswordList(entryRow);
}

void DeletedWindow::btnRestore_Action() {
    if (Listbox1->ListCount() == 0)
        return Globals::ErrorMsg(QStringLiteral("There are no passwords to restore."));
    if (Listbox1->SelCount() == 0)
        return Globals::ErrorMsg(QStringLiteral("You need to select a password to restore."));
    Database* db = App::ConnectedDatabase();
    if (!db)
        return;
    MainWindow* main = MainWindow::Instance();
    // The main window's selections are saved before anything changes, so the reload can restore
    // them.
    const int categoryRow = main->CategoryListBox->ListIndex();
    const int entryRow = main->PasswordListBox->ListIndex();
    bool failed = false;
    bool restored = false;
    // Going from last to first means RemoveRow shifts only rows already visited. Example: with
    // rows 1 and 3 of 5 selected, row 3 goes first and row 1 is still at index 1.
    for (int row = Listbox1->ListCount() - 1; row >= 0; --row) {
        if (!Listbox1->Selected(row))
            continue;
        const std::optional<qint64> id = SupMisc::ID(Listbox1->Cell(row, IDColumn));
        // An id that cannot be parsed counts as Failed without touching the database.
        const WriteResult result = id ? TrashStore(*db).Restore(*id) : WriteResult::Failed;
        if (result == WriteResult::Failed) {
            // Neither the entry nor a category made for it stays; the row stays in the trash.
            failed = true;
            // A rollback is needed only when the database was touched, that is when there was an
            // id. If RollbackOrQuit returns false, the method leaves at once, with no reload, no
            // button update and no message.
            if (id && !App::Instance()->RollbackOrQuit())
                return;
            continue;
        }
        // Any result other than Failed removes the row, but only Done makes the main lists reload.
        restored = restored || result == WriteResult::Done;
        Listbox1->RemoveRow(row);
        // The list repaints as rows go; user input waits, so the rows still to visit stay put.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (restored)
        ReloadMainLists(categoryRow, entryRow);
    DoButtonStatus();
    if (failed)
        Globals::ErrorMsg(QStringLiteral("There was an error/were errors during restoration."));
}

void DeletedWindow::btnView_Action() {
    if (Listbox1->ListCount() == 0)
        return Globals::ErrorMsg(QStringLiteral("There are no passwords to view."));
    // View acts on the current row alone, even when several rows are selected.
    const int row = Listbox1->ListIndex();
    if (row < 0)
        return Globals::ErrorMsg(QStringLiteral("You need to select a password to view."));
    Database* db = App::ConnectedDatabase();
    if (!db)
        return;
    const std::optional<qint64> id = SupMisc::ID(Listbox1->Cell(row, IDColumn));
    const std::optional<Entry> entry = id ? TrashStore(*db).Read(*id) : std::nullopt;
    // The error flag is checked even when no read was made because the id was unreadable.
    if (db->Error())
        return App::Instance()->DisplayDatabaseError(true);
    // An empty result with no database error shows nothing. ShowEntry's result is ignored, so a
    // refused code just returns here.
    if (entry)
        DeletedViewWindow::ShowEntry(*entry);
}

void DeletedWindow::btnDelete_Action() {
    if (Listbox1->ListCount() == 0)
        return Globals::ErrorMsg(QStringLiteral("There are no passwords to delete."));
    const int current = Listbox1->ListIndex();
    if (current < 0)
        return Globals::ErrorMsg(QStringLiteral("You need to select a password to delete."));
    // One selected row is named in the question by the text in its column 1; several rows are
    // asked about together.
    const bool several = Listbox1->SelCount() > 1;
    const QString what = several ? QStringLiteral("the selected passwords")
                                 : QStringLiteral("the password ") + SupMisc::QStr(Listbox1->Cell(current, 1));
    if (!Globals::AskUser(QStringLiteral("Are you sure you want to permanently delete ") + what + u'?'))
        return;
    Database* db = App::ConnectedDatabase();
    if (!db)
        return;
    // A single delete acts on the current row and reports a database error directly, without
    // RollbackOrQuit.
    if (!several) {
        const std::optional<qint64> id = SupMisc::ID(Listbox1->Cell(current, IDColumn));
        if (!id)
            Globals::ErrorMsg(QStringLiteral("There was an error/were errors during deletion."));
        else if (TrashStore(*db).Purge(*id) == WriteResult::Failed)
            App::Instance()->DisplayDatabaseError(true);
        else
            Listbox1->RemoveRow(current);
        return DoButtonStatus();
    }
    bool failed = false;
    // Several rows are walked from last to first, the same way btnRestore_Action does it, so the
    // removals do not shift rows still to visit.
    for (int row = Listbox1->ListCount() - 1; row >= 0; --row) {
        if (!Listbox1->Selected(row))
            continue;
        const std::optional<qint64> id = SupMisc::ID(Listbox1->Cell(row, IDColumn));
        if (!id || TrashStore(*db).Purge(*id) == WriteResult::Failed) {
            failed = true;
            if (id && !App::Instance()->RollbackOrQuit())
                return;
            continue;
        }
        Listbox1->RemoveRow(row);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    DoButtonStatus();
    if (failed)
        Globals::ErrorMsg(QStringLiteral("There was an error/were errors during deletion."));
}

void DeletedWindow::btnClose_Action() {
    // The list is emptied before the dialog closes.
    Listbox1->DeleteAllRows();
    close();
}
