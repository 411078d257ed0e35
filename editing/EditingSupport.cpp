/*
 * Helpers the editing dialogs share: they read the main window's category selection and report
 * failed writes. Each one reaches the main window only after MainWindow::Exists says there is one.
 * With no main window, the selection is nullopt, and the gone-row messages still show but refresh
 * nothing.
 */
#include "editing/EditingSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"

namespace EditingSupport {

namespace {

void RefreshLists() {
    if (!MainWindow::Exists())
        return;
    MainWindow* window = MainWindow::Instance();
    window->UpdateCategoryList(window->CategoryListBox->ListIndex());
}

}  // namespace

std::optional<qint64> SelectedCategoryId() {
    if (!MainWindow::Exists())
        return std::nullopt;
    const ListBox* list = MainWindow::Instance()->CategoryListBox;
    const int row = list->ListIndex();
    // With no selected row (index below 0) the result is nullopt; otherwise it is the ID read from
    // column 1 of that row.
    return row < 0 ? std::nullopt : SupMisc::ID(list->Cell(row, 1));
}

void ReportGoneEntry() {
    Globals::ErrorMsg(
        QStringLiteral("This password no longer exists; it may have been deleted meanwhile. "
                       "The lists have been refreshed."));
    RefreshLists();
}

void ReportGoneCategory() {
    Globals::ErrorMsg(
        QStringLiteral("This category no longer exists; it may have been deleted meanwhile. "
                       "The lists have been refreshed."));
    RefreshLists();
}

void ReportDatabaseError() {
    if (App* app = App::Instance())
        app->DisplayDatabaseError(true);
}

}  // namespace EditingSupport
