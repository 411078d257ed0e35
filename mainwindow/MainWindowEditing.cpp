/*
 * Opens the shared category and entry editors for new or existing records. It also duplicates an
 * entry into the selected category and opens the move dialog. Before a dialog opens, App's
 * InputNew and InputRecNo tell it what it edits, with -1 marking a new record. Afterwards App's
 * WasSaved tells the caller whether the dialog saved. ShowEditor wraps every show of the entry
 * editor: it clears the secure-code flag before the modal run and refreshes the toolbar after it.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/EntryStore.h"
#include "data/EntryWriter.h"
#include "editing/CategoryWindow.h"
#include "editing/EditingSupport.h"
#include "editing/MoveToWindow.h"
#include "editing/PasswordWindow.h"
#include "lists/ListBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace MainWindowSupport;

namespace {

bool ShowEditor(MainWindow* main, PasswordWindow* editor) {
    // Filling the code is not the user's change of it.
    editor->SecureCodeChanged = false;
    editor->ShowModal();
    // The toolbar is refreshed whether or not the dialog saved.
    main->ToolbarStatus();
    return App::Instance()->WasSaved;
}

}  // namespace

bool MainWindow::EditCategory(bool isNew) {
    App* app = App::Instance();
    if (!app)
        return false;
    // InputNew is set before any check, so it stays set even when a check below returns false.
    app->InputNew = isNew;
    if (isNew) {
        app->InputRecNo = -1;
        CategoryWindow* dialog = CategoryWindow::Instance();
        // The dialog is a shared instance, so the name left from its last use is cleared.
        dialog->edCategoryName->setText(QString());
        dialog->ShowModal();
        return app->WasSaved;
    }
    if (CategoryListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no categories to edit."));
        return false;
    }
    const int row = CategoryListBox->ListIndex();
    if (row < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category to edit."));
        return false;
    }
    const std::optional<qint64> id = SupMisc::ID(CategoryListBox->Cell(row, 1));
    if (!id) {
        EditingSupport::ReportGoneCategory();
        return false;
    }
    app->InputRecNo = *id;
    CategoryWindow* dialog = CategoryWindow::Instance();
    // The name comes from the list's column 0 and is not reread from the database.
    dialog->edCategoryName->setText(CategoryListBox->Cell(row, 0));
    dialog->ShowModal();
    return app->WasSaved;
}

bool MainWindow::EditPassword(bool isNew) {
    App* app = App::Instance();
    if (!app)
        return false;
    app->InputNew = isNew;
    if (isNew) {
        // A new entry only needs some category row selected; no category ID is read here.
        if (CategoryListBox->ListIndex() < 0) {
            Globals::ErrorMsg(QStringLiteral("You need to select a category in which to create a new password."));
            return false;
        }
        app->InputRecNo = -1;
        PasswordWindow* editor = PasswordWindow::Instance();
        editor->edDescription->setText(QString());
        // Every input of the shared editor is emptied so nothing of the last entry edited carries
        // into the new one.
        editor->Listbox1->DeleteAllRows();
        editor->edFieldName->setEditText(QString());
        editor->edFieldValue->setText(QString());
        editor->edFile->setText(QString());
        editor->edNotes->setPlainText(QString());
        editor->CmdStr.clear();
        editor->edSecureCode->setText(QString());
        return ShowEditor(this, editor);
    }
    if (CategoryListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category first."));
        return false;
    }
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to edit."));
        return false;
    }
    const int row = PasswordListBox->ListIndex();
    if (row < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to edit."));
        return false;
    }
    const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(row, 1));
    // An unreadable ID stores -1, the same value a new record uses, although the read below is
    // then skipped.
    app->InputRecNo = id.value_or(-1);
    // Reads through app->DB directly, without checking for a connected database.
    const std::optional<Entry> entry = id ? EntryStore(*app->DB).Read(*id) : std::nullopt;
    if (!entry) {
        // When there is no entry, a set error flag means the read failed. Otherwise the entry is
        // reported gone.
        if (app->DB->Error())
            app->DisplayDatabaseError(true);
        else
            EditingSupport::ReportGoneEntry();
        return false;
    }
    // A code of blanks only is no code.
    if (!entry->SecureCode.trimmed().isEmpty() && !Globals::GetSecureCode(entry->Description, entry->SecureCode))
        return false;
    PasswordWindow* editor = PasswordWindow::Instance();
    editor->edDescription->setText(entry->Description);
    Globals::FieldsToListBox(entry->FieldName, entry->FieldValue, entry->FieldMask, editor->Listbox1);
    editor->edFile->setText(entry->File);
    editor->edNotes->setPlainText(entry->Notes);
    editor->CmdStr = entry->Cmd;
    editor->edSecureCode->setText(entry->SecureCode);
    return ShowEditor(this, editor);
}

void MainWindow::DuplicatePassword() {
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to duplicate."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to duplicate."));
        return;
    }
    App* app = App::Instance();
    const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(PasswordListBox->ListIndex(), 1));
    const std::optional<qint64> categoryId = EditingSupport::SelectedCategoryId();
    if (!categoryId) {
        EditingSupport::ReportGoneCategory();
        return;
    }
    // An unreadable entry ID is treated like WriteResult::Missing, so it gets the same gone-entry
    // message as an entry deleted meanwhile. On Done, the list is refilled keeping the current
    // index.
    switch (id ? EntryWriter(*app->DB).Duplicate(*id, *categoryId) : WriteResult::Missing) {
    case WriteResult::Done:
        UpdatePasswordList(PasswordListBox->ListIndex());
        ToolbarStatus();
        break;
    case WriteResult::Missing:
        EditingSupport::ReportGoneEntry();
        break;
    case WriteResult::Failed:
        app->DisplayDatabaseError(true);
        break;
    }
}

// Always returns true; the checks only decide whether the move dialog opens. Fewer than two
// categories leaves no other category to move to.
bool MainWindow::_PasswordMove_Action() {
    if (CategoryListBox->ListCount() < 2) {
        Globals::ErrorMsg(QStringLiteral("There are no other categories to move the password to."));
        return true;
    }
    if (PasswordListBox->SelCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no selected passwords to move."));
        return true;
    }
    MoveToWindow::Instance()->ShowModal();
    return true;
}
