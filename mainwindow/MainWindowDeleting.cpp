/*
 * Deletes the selected category or entries, after a confirmation when ConfirmDelete is set.
 * PermDelete decides whether they are removed for good or moved to the trash, and each change is
 * committed. DeleteCategory removes a category together with its entries in one call and then
 * rebuilds the category list. DeletePassword picks between two paths: the single-row path reports
 * a failure at once, while the multi-row path carries on past failures and reports once at the
 * end. Both paths go through RemoveEntry, which with Trash returns false when no database is
 * connected.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/EntryRemover.h"
#include "editing/EditingSupport.h"
#include "lists/ListBox.h"

using namespace MainWindowSupport;

void MainWindow::DeleteCategory() {
    if (CategoryListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no categories to delete."));
        return;
    }
    const int row = CategoryListBox->ListIndex();
    if (row < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category to delete."));
        return;
    }
    // A "no" returns before anything is read from the database.
    if (SupPrefs::PrefIsTrue(QStringLiteral("ConfirmDelete")) &&
        !Globals::AskUser(QStringLiteral("Are you sure you want to delete the category ") +
                          SupMisc::QStr(CategoryListBox->Cell(row, 0)) + Globals::EndOfLine +
                          QStringLiteral("and any passwords therein?")))
        return;
    Database* db = App::ConnectedDatabase();
    if (!db)
        return;
    // An unreadable ID in column 1 means the row no longer maps to a stored category, and the user
    // is told it is gone.
    const std::optional<qint64> id = SupMisc::ID(CategoryListBox->Cell(row, 1));
    if (!id) {
        EditingSupport::ReportGoneCategory();
        return;
    }
    // The category and all of its entries go together or not at all.
    if (!EntryRemover(*db).DeleteCategory(*id, SupPrefs::PrefIsTrue(QStringLiteral("PermDelete"))) || !db->Commit()) {
        App::Instance()->DisplayDatabaseError(true);
        return;
    }
    // SelectRow resets an out-of-range index to 0. For example, deleting row 2 of 3 leaves two
    // rows, so row 0 is selected.
    UpdateCategoryList(CategoryListBox->ListIndex());
    ToolbarStatus();
}

void MainWindow::DeletePassword() {
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to delete."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to delete."));
        return;
    }
    // With fewer than two selected rows, only the row at ListIndex is deleted.
    const bool several = PasswordListBox->SelCount() >= 2;
    if (SupPrefs::PrefIsTrue(QStringLiteral("ConfirmDelete"))) {
        const QString what = several ? QStringLiteral("the selected passwords")
                                     : QStringLiteral("the password ") +
                                           SupMisc::QStr(PasswordListBox->Cell(PasswordListBox->ListIndex(), 0));
        if (!Globals::AskUser(QStringLiteral("Are you sure you want to delete ") + what + QLatin1Char('?')))
            return;
    }
    const bool permanently = SupPrefs::PrefIsTrue(QStringLiteral("PermDelete"));
    if (!several) {
        // This path updates the toolbar itself and reports its own failure.
        DeleteOnePassword(permanently);
        return;
    }
    const bool allDone = DeleteSelectedPasswords(permanently);
    ToolbarStatus();
    if (!allDone)
        Globals::ErrorMsg(QStringLiteral("There was an error/were errors during deletion."));
}

void MainWindow::DeleteOnePassword(bool permanently) {
    const int row = PasswordListBox->ListIndex();
    const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(row, 1));
    if (!id) {
        EditingSupport::ReportGoneEntry();
        return;
    }
    if (!RemoveEntry(*id, permanently)) {
        App::Instance()->DisplayDatabaseError(true);
        return;
    }
    // Only this row is removed, with no refill, so the other rows keep their places.
    PasswordListBox->RemoveRow(row);
    ToolbarStatus();
}

bool MainWindow::DeleteSelectedPasswords(bool permanently) {
    bool allDone = true;
    // From the bottom up, so removing a row leaves the rows still to visit where they were.
    for (int row = PasswordListBox->ListCount() - 1; row >= 0; --row) {
        if (PasswordListBox->Selected(row)) {
            const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(row, 1));
            if (!id) {
                // No entry of the file is that row's: none is touched.
                allDone = false;
            } else if (RemoveEntry(*id, permanently)) {
                PasswordListBox->RemoveRow(row);
            } else {
                // Undo this entry's half-done move; the ones before it are committed.
                allDone = false;
                // With no database connected the loop goes on to the next row. If RollbackOrQuit
                // returns false, the remaining rows are left untouched.
                if (App::ConnectedDatabase() && !App::Instance()->RollbackOrQuit())
                    return false;
            }
        }
        // Runs once for every row visited, selected or not.
        GiveEventLoopATurn();
    }
    return allDone;
}

// Short-circuiting means Commit runs only after a successful removal, and neither runs without a
// database.
bool MainWindow::RemoveEntry(qint64 entryID, bool permanently) {
    if (!permanently)
        return Trash(entryID);
    Database* db = App::ConnectedDatabase();
    return db && EntryRemover(*db).DeleteForGood(entryID) && db->Commit();
}

// The non-permanent branch of RemoveEntry, with the same commit rule.
bool MainWindow::Trash(qint64 entryID) {
    Database* db = App::ConnectedDatabase();
    return db && EntryRemover(*db).MoveToTrash(entryID) && db->Commit();
}
