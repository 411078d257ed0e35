#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "editing/CategoryWindow.h"
#include "platform/ListBox.h"

#include <QLineEdit>

using namespace MainWindowSupport;

bool MainWindow::EditCategory(bool isNew) {
    Trace(QStringLiteral("EditCategory(%1)").arg(BoolText(isNew)));
    App* app = App::Instance();
    if (!app)
        return false;
    app->InputNew = isNew;
    if (isNew) {
        app->InputRecNo = -1;
        CategoryWindow* dialog = CategoryWindow::Instance();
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
    app->InputRecNo = CategoryListBox->Cell(row, 1).toInt();
    CategoryWindow* dialog = CategoryWindow::Instance();
    dialog->edCategoryName->setText(CategoryListBox->Cell(row, 0));
    dialog->ShowModal();
    return app->WasSaved;
}

bool MainWindow::EditPassword(bool isNew) {
    Trace(QStringLiteral("EditPassword(%1)").arg(BoolText(isNew)));
    App* app = App::Instance();
    if (!app)
        return false;
    if (isNew) {
        if (CategoryListBox->ListIndex() < 0) {
            Globals::ErrorMsg(QStringLiteral("You need to select a category in which to create a new password."));
            return false;
        }
        app->InputRecNo = -1;
        // Continued where the entry editor is built: empty it, show it, return App.WasSaved.
        return false;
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
    app->InputRecNo = PasswordListBox->Cell(row, 1).toInt();
    // Continued where the entry editor is built: read the entry, secure-code gate, fill and show the editor.
    return false;
}

void MainWindow::DuplicatePassword() {
    Trace(QStringLiteral("DuplicatePassword"));
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to duplicate."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to duplicate."));
        return;
    }
    // Continued with duplicating: copy the current entry into the selected category.
}

bool MainWindow::_PasswordMove_Action() {
    Trace(QStringLiteral("_PasswordMove_Action"));
    if (CategoryListBox->ListCount() < 2) {
        Globals::ErrorMsg(QStringLiteral("There are no other categories to move the password to."));
        return true;
    }
    if (PasswordListBox->SelCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no selected passwords to move."));
        return true;
    }
    // Continued where the move dialog is built: show it modally.
    return true;
}
