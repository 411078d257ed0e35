#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "controls/Splitview.h"
#include "core/AboutWindow.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/ListFailure.h"
#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "core/SupShell.h"
#include "core/Toolbar1.h"
#include "data/CategoryStore.h"
#include "data/EntryListing.h"
#include "data/EntryStore.h"
#include "data/SupPrefs.h"
#include "lists/KeyPress.h"
#include "lists/ListBox.h"
#include "lists/SortMemory.h"
#include "mainwindow/RowHeightDelegate.h"
#include "mainwindow/ScrollableMenuStyle.h"
#include "platform/Desktop.h"
#include "platform/GrownList.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace MainWindowSupport;

void MainWindow::SelectRow(ListBox* list, int selectIndex) {
    const int count = list->ListCount();
    if (count == 0)
        return;
    list->scrollToTop();
    if (selectIndex == -1) {
        list->clearSelection();
        return;
    }
    if (selectIndex < -1 || selectIndex > count - 1)
        selectIndex = 0;
    list->SetListIndex(selectIndex);
    list->ScrollToRow(selectIndex, QAbstractItemView::PositionAtTop);
}

void MainWindow::UpdateCategoryList(int selectIndex) {
    // A list that could not be filled stays as it was, and so does the
    // entry list that goes with its selection.
    if (!FillCategoryList(selectIndex))
        return;
    // The entry list follows the new selection as it does a user's choice.
    CategoryListBox_Change();
}

void MainWindow::UpdateLists(int categoryIndex, int passwordIndex) {
    listsEmptied_ = false;
    if (FillCategoryList(categoryIndex))
        ShowCategoryEntries(passwordIndex);
    ToolbarStatus();
}

// Read whole and sorted before the list changes: a read or a sort that
// fails is told and leaves the list as it was.
bool MainWindow::FillCategoryList(int selectIndex) {
    const QSignalBlocker quiet(CategoryListBox);
    CategoryListBox->SetSortedColumn(0);
    Database* db = App::ConnectedDatabase();
    if (!db) {
        CategoryListBox->DeleteAllRows();
        return true;
    }
    const auto categories = CategoryStore(*db).All();
    if (!categories) {
        App::Instance()->DisplayDatabaseError(false);
        return false;
    }
    QList<QStringList> rows;
    QPixmap folder;
    try {
        for (const CategoryStore::Category& category : *categories)
            rows.append(GrownList({category.Name, QString::number(category.ID)}));
        folder = folder_16();
    } catch (...) {
        ListFailure::TellNoMemory();
        return false;
    }
    if (!CategoryListBox->ReplaceRows(rows, folder)) {
        ListFailure::TellNoMemory();
        return false;
    }
    SelectRow(CategoryListBox, selectIndex);
    return true;
}

void MainWindow::UpdatePasswordList(int selectIndex) {
    {
        const QSignalBlocker quiet(PasswordListBox);
        FillPasswordList(selectIndex);
    }
    ToolbarStatus();
}

bool MainWindow::FillPasswordList(int selectIndex) {
    PasswordListBox->SetSortedColumn(0);
    Database* db = App::ConnectedDatabase();
    // The category's ID is read aside as the rows are: no memory for it is told too.
    int category = -1;
    QString id;
    try {
        category = CategoryListBox->ListIndex();
        if (category >= 0)
            id = CategoryListBox->Cell(category, 1);
    } catch (...) {
        ListFailure::TellNoMemory();
        return false;
    }
    if (!db || category < 0) {
        PasswordListBox->DeleteAllRows();
        shownCategory_ = category < 0 ? std::nullopt : SupMisc::ID(id);
        return true;
    }
    const std::optional<qint64> categoryId = SupMisc::ID(id);
    // A row whose ID cannot be read lists as a category without entries.
    auto entries = categoryId ? EntryListing(*db).Category(*categoryId) : std::make_optional<EntryListing::Columns>();
    if (!entries) {
        App::Instance()->DisplayDatabaseError(false);
        return false;
    }
    // Pictures by number: 0 a plain entry, 1 one behind a secure code.
    QList<int> pictureOfRow;
    QList<QPixmap> pictures;
    QList<TextColumn> columns;
    try {
        for (const bool secured : entries->secured)
            pictureOfRow.append(secured ? 1 : 0);
        pictures = GrownList({document_16(), padlock_16()});
        // Moved in, not copied: an initializer list would copy them.
        columns.append(std::move(entries->descriptions));
        columns.append(std::move(entries->ids));
    } catch (...) {
        ListFailure::TellNoMemory();
        return false;
    }
    if (!PasswordListBox->ReplaceRows(std::move(columns), pictureOfRow, pictures)) {
        ListFailure::TellNoMemory();
        return false;
    }
    SelectRow(PasswordListBox, selectIndex);
    shownCategory_ = categoryId;
    return true;
}

void MainWindow::EmptyLists() {
    listsEmptied_ = true;
    {
        const QSignalBlocker quiet(CategoryListBox);
        CategoryListBox->DeleteAllRows();
    }
    // The entry list goes with its heading, which names the category.
    ShowCategoryEntries(-1);
    // Nor do the lists keep their texts for a sort to come.
    SortMemory::ForgetAll();
    ToolbarStatus();
}

QString MainWindow::EscapeSQLData(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return escaped;
}

void MainWindow::CategoryListBox_Change() {
    ShowCategoryEntries(-1);
    ToolbarStatus();
}

// The entry list and its heading for the selected category, with the entry
// row selectIndex selected.
void MainWindow::ShowCategoryEntries(int selectIndex) {
    const QSignalBlocker quiet(PasswordListBox);
    const int row = CategoryListBox->ListIndex();
    if (row < 0) {
        ShowNoEntries();
        return;
    }
    if (FillPasswordList(selectIndex))
        PasswordListBox->SetHeading(0, QStringLiteral("Passwords - ") + CategoryListBox->Cell(row, 0));
    else
        ReturnToShownCategory();
}

void MainWindow::ShowNoEntries() {
    PasswordListBox->DeleteAllRows();
    PasswordListBox->SetHeading(0, QStringLiteral("Passwords"));
    shownCategory_.reset();
}

// A listing that failed leaves the entry list with the rows it had. The
// category list goes back to the category they belong to, its current row
// too, so that the two agree and the next command or key acts on the entries
// the user sees. Quietly: the entry list holds that category's rows already,
// and the user was told. (A selection by a key, a click or in code has made
// its row current before its change event, so nothing moves it on after.)
void MainWindow::ReturnToShownCategory() {
    const int row = CategoryRow(shownCategory_);
    {
        const QSignalBlocker quiet(CategoryListBox);
        if (row >= 0) {
            CategoryListBox->SetListIndex(row);
        } else {
            CategoryListBox->clearSelection();
            CategoryListBox->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
    if (row < 0) {
        // Their category is gone (or there was none): nothing of it to show.
        ShowNoEntries();
        return;
    }
    CategoryListBox->ScrollToRow(row);
    // Its name may have changed since its rows were listed.
    PasswordListBox->SetHeading(0, QStringLiteral("Passwords - ") + CategoryListBox->Cell(row, 0));
}

int MainWindow::CategoryRow(std::optional<qint64> id) const {
    if (!id)
        return -1;
    for (int row = 0; row < CategoryListBox->ListCount(); ++row)
        if (SupMisc::ID(CategoryListBox->Cell(row, 1)) == id)
            return row;
    return -1;
}

void MainWindow::PasswordListBox_Change() { ToolbarStatus(); }

void MainWindow::CategoryListBox_DoubleClick() {
    if (CategoryListBox->ListIndex() >= 0)
        EditCategory(false);
}

void MainWindow::PasswordListBox_DoubleClick() {
    if (PasswordListBox->ListIndex() < 0)
        return;
    if (SupPrefs::PrefIsTrue(QStringLiteral("DoubleClickEdit")))
        EditPassword(false);
    else
        AutoComplete(true);
}

// Ctrl+M is also the Move item's shortcut. Qt offers a key to enabled
// shortcuts before any key handler, so while entries are selected Ctrl+M
// moves them; otherwise it reaches the lists and the window and hides.
// The list answers its own keys (moving, Space, Tab) and, while it has rows,
// letters and digits by selecting; every other key goes on to the window
// untouched by the list, with rows or without: F6 to the split bar.
bool MainWindow::ListKeyDown(ListBox* list, QKeyEvent* event) {
    if (IsHideKey(event)) {
        HideWindow();
        return false;
    }
    if (KeyPress::IsListKey(event))
        return false;
    if (list->ListCount() > 0 && list->TypeSelect(KeyPress::KeyCharacter(event)))
        return true;
    event->ignore();
    return false;
}

bool MainWindow::CategoryListBox_KeyDown(QKeyEvent* event) { return ListKeyDown(CategoryListBox, event); }

bool MainWindow::PasswordListBox_KeyDown(QKeyEvent* event) { return ListKeyDown(PasswordListBox, event); }

void MainWindow::PopUpAt(QMenu* menu, const QPoint& at) {
    if (menu)
        menu->exec(at);
}

// A context click on a row makes it the current row before any menu shows,
// so the menu's commands work on the highlighted row. A row that is already
// current keeps the rest of a multiple selection. The Menu key and Shift+F10
// come as a context click on the current row, so the menus open there.
void MainWindow::SelectRowUnderMouse(ListBox* list, const QPoint& at) {
    const int row = list->indexAt(at).row();
    if (row >= 0 && row != list->ListIndex())
        list->SetListIndex(row);
}

bool MainWindow::CategoryListBox_MouseDown(const QPoint& at, bool contextual) {
    if (contextual) {
        SelectRowUnderMouse(CategoryListBox, at);
        HandleMenuStatus();
        PopUpAt(FileMenu(), CategoryListBox->viewport()->mapToGlobal(at));
    }
    return false;
}

bool MainWindow::PasswordListBox_MouseDown(const QPoint& at, bool contextual) {
    if (!contextual)
        return false;
    SelectRowUnderMouse(PasswordListBox, at);
    const std::unique_ptr<QMenu> menu(BuildEntryContextMenu());
    const QPoint where = PasswordListBox->viewport()->mapToGlobal(at);
    EntryContextMenuAction(menu->exec(where), where);
    return false;
}

QColor MainWindow::PasswordListBox_RowBackground(int row) const {
    return Globals::GetThemeColor(row % 2 == 0 ? 56 : 57);
}

QMenu* MainWindow::BuildEntryContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("EntryContextMenu"));
    // A pop-up has no title a screen reader could speak instead.
    menu->setAccessibleName(QStringLiteral("Copy to clipboard"));
    // Taller than the screen, the menu scrolls instead of spreading into columns.
    menu->setStyle(new ScrollableMenuStyle(menu));
    const bool hasRows = PasswordListBox->ListCount() > 0;
    const auto addItem = [menu, hasRows](const QString& text, int role) {
        QAction* item = menu->addAction(MenuText(text));
        item->setData(role);
        item->setEnabled(hasRows);
        return item;
    };
    addItem(QStringLiteral("Menu commands..."), MenuCommandsItem);
    menu->addSeparator();
    addItem(QStringLiteral("** Copy to clipboard **"), CaptionItem)->setEnabled(false);

    const int row = PasswordListBox->ListIndex();
    Database* db = App::ConnectedDatabase();
    if (row < 0 || !db)
        return menu;
    const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(row, 1));
    const std::optional<Entry> entry = id ? EntryStore(*db).Read(*id) : std::nullopt;
    if (!entry)
        return menu;
    // Split once: an entry may hold thousands of fields.
    const QStringList names = entry->FieldName.isEmpty() ? QStringList() : entry->FieldName.split(Globals::EndOfLine);
    for (int i = 0; i < names.size(); ++i)
        addItem(names.at(i), i);
    if (!entry->Notes.isEmpty())
        addItem(QStringLiteral("Notes"), NotesItem);
    if (!entry->File.isEmpty())
        addItem(QStringLiteral("Launch file"), LaunchFileItem);
    return menu;
}

// Items are told apart by their place in the menu, never by their text, so
// a field named "Notes" or "Menu commands..." copies that field.
void MainWindow::EntryContextMenuAction(QAction* chosen, const QPoint& at) {
    if (!chosen || !chosen->data().isValid())
        return;
    const int role = chosen->data().toInt();
    if (role == MenuCommandsItem) {
        HandleMenuStatus();
        PopUpAt(PasswordMenu(), at);
    } else if (role == NotesItem) {
        CopyFieldToClipboard(QStringLiteral("Notes"));
    } else if (role == LaunchFileItem) {
        CopyFieldToClipboard(QStringLiteral("File"));
    } else if (role >= 0) {
        CopyFieldAtToClipboard(role);
    }
}
