/*
 * Wires the main window's menu items and toolbar buttons to their actions and keeps the items'
 * enabled states in step with the category and password lists. AddMenuHandlers fills menuHandlers_
 * by item name and connects each item found in the menu bar to RunMenuHandler, so code can run a
 * name even when the bar has no item for it. The user manual is found by trying HelpFileCandidates
 * in order, and a path set through SetHelpFileOverride replaces that list. ToolbarStatus sets the
 * toolbar buttons from the current rows and selection counts, then calls HandleMenuStatus to do
 * the same for the menu items.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "controls/Splitview.h"
#include "core/AboutWindow.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "core/SupShell.h"
#include "core/Toolbar1.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/RowHeightDelegate.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace MainWindowSupport;

namespace {

// Empty means the candidate list is built from the install and build folders; SetHelpFileOverride
// fills it.
QString helpFileOverride;

}  // namespace

QStringList MainWindow::HelpFileCandidates() {
    // An override is the only candidate, so if that file is absent DoHelp reports the manual
    // missing without trying the other folders.
    if (!helpFileOverride.isEmpty())
        return {helpFileOverride};
    const QString guide = QStringLiteral("help.pdf");
    QStringList candidates;
    // First choice is found relative to the executable: an executable in <prefix>/bin gives
    // <prefix>/share/brindlecove-passwords/help.pdf once cleanPath folds the '..'.
    candidates << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../share/brindlecove-passwords/") + guide);
#ifdef BRINDLECOVE_BUILD_DATA_DIR
    // Present only when the folder was defined at compile time; the macro and "/" join as adjacent
    // string literals.
    candidates << QStringLiteral(BRINDLECOVE_BUILD_DATA_DIR "/") + guide;
#endif
#ifdef BRINDLECOVE_DATA_DIR
    candidates << QStringLiteral(BRINDLECOVE_DATA_DIR "/") + guide;
#endif
    return candidates;
}

void MainWindow::SetHelpFileOverride(const QString& path) { helpFileOverride = path; }

void MainWindow::DoHelp() {
    // Candidates are tried in order, and the first that exists as a regular file is opened; a
    // directory with that name is skipped.
    for (const QString& path : HelpFileCandidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        // Once a file is found, a failure to open it is reported by OpenWithPreview with its own
        // message, not by the not-found message below.
        SupShell::OpenWithPreview(path, QStringLiteral("Unable to open the user manual."), this);
        return;
    }
    Globals::ErrorMsg(QStringLiteral("User manual was not found, it is missing."));
}

void MainWindow::AddMenuHandlers() {
    using Handler = bool (MainWindow::*)();
    // Each menu item name maps to a member handler. The handler's bool result is what
    // RunMenuHandler returns.
    const std::pair<const char*, Handler> bindings[] = {
        {"miAbout", &MainWindow::_miAbout_Action},
        {"FileQuit", &MainWindow::_FileQuit_Action},
        {"miUsersGuide", &MainWindow::_miUsersGuide_Action},
        {"miWebsite", &MainWindow::_miWebsite_Action},
        {"CategoryNew", &MainWindow::_CategoryNew_Action},
        {"CategoryEdit", &MainWindow::_CategoryEdit_Action},
        {"CategoryDelete", &MainWindow::_CategoryDelete_Action},
        {"miPrefs", &MainWindow::_miPrefs_Action},
        {"PasswordNew", &MainWindow::_PasswordNew_Action},
        {"PasswordEdit", &MainWindow::_PasswordEdit_Action},
        {"PasswordDelete", &MainWindow::_PasswordDelete_Action},
        {"PasswordDuplicate", &MainWindow::_PasswordDuplicate_Action},
        {"miSetMaster", &MainWindow::_miSetMaster_Action},
        {"PasswordLaunch", &MainWindow::_PasswordLaunch_Action},
        {"PasswordMove", &MainWindow::_PasswordMove_Action},
        {"PasswordFind", &MainWindow::_PasswordFind_Action},
        {"PasswordAutocomplete", &MainWindow::_PasswordAutocomplete_Action},
        {"PasswordOpenURL", &MainWindow::_PasswordOpenURL_Action},
        {"miRemoveMaster", &MainWindow::_miRemoveMaster_Action},
        {"PasswordSetsecurecodeforselecteditems", &MainWindow::_PasswordSetsecurecodeforselecteditems_Action},
        {"PasswordRemovesecurecode", &MainWindow::_PasswordRemovesecurecode_Action},
        {"miExport", &MainWindow::_miExport_Action},
        {"miImport", &MainWindow::_miImport_Action},
    };
    for (const auto& [name, handler] : bindings) {
        const QString itemName = QString::fromLatin1(name);
        // The lambda keeps the member pointer, so every name gets a handler whether or not the bar
        // has an item for it.
        menuHandlers_.insert(itemName, [this, handler] { return (this->*handler)(); });
        // Some names have no item in the bar; they stay bound all the same.
        if (QAction* item = MenuBar1::Instance()->FindItem(itemName))
            connect(item, &QAction::triggered, this, [this, itemName] { RunMenuHandler(itemName); });
    }
}

bool MainWindow::RunMenuHandler(const QString& itemName) {
    // Returns false both for a name with no handler and for a handler that returns false, such as
    // miImport's.
    const auto handler = menuHandlers_.constFind(itemName);
    return handler != menuHandlers_.constEnd() && (*handler)();
}

// raise and activateWindow bring the window forward when it is already shown behind other windows.
bool MainWindow::_miAbout_Action() {
    AboutWindow* about = AboutWindow::Instance(this);
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}

bool MainWindow::_FileQuit_Action() {
    // With no App instance Quit is skipped, but the item still counts as handled.
    if (App* app = App::Instance())
        app->Quit();
    return true;
}

bool MainWindow::_miUsersGuide_Action() {
    DoHelp();
    return true;
}

bool MainWindow::_miWebsite_Action() {
    SupShell::OpenInBrowser(AboutWindow::WebsiteURL(), QStringLiteral("Unable to open the website."), this);
    return true;
}

bool MainWindow::_CategoryNew_Action() {
    EditCategory(true);
    return true;
}

bool MainWindow::_CategoryEdit_Action() {
    EditCategory(false);
    return true;
}

bool MainWindow::_CategoryDelete_Action() {
    DeleteCategory();
    return true;
}

bool MainWindow::_miPrefs_Action() {
    ShowPrefs();
    return true;
}

bool MainWindow::_PasswordNew_Action() {
    EditPassword(true);
    return true;
}

bool MainWindow::_PasswordEdit_Action() {
    EditPassword(false);
    return true;
}

bool MainWindow::_PasswordDelete_Action() {
    DeletePassword();
    return true;
}

bool MainWindow::_PasswordDuplicate_Action() {
    DuplicatePassword();
    return true;
}

bool MainWindow::_miSetMaster_Action() {
    ChangeMaster();
    return true;
}

bool MainWindow::_PasswordLaunch_Action() {
    // PasswordLaunch passes true and PasswordAutocomplete passes false, the same values btnLaunch
    // and btnAuto pass in Toolbar11_Action.
    AutoComplete(true);
    return true;
}

bool MainWindow::_PasswordFind_Action() {
    FindPassword();
    return true;
}

bool MainWindow::_PasswordAutocomplete_Action() {
    AutoComplete(false);
    return true;
}

bool MainWindow::_PasswordSetsecurecodeforselecteditems_Action() {
    SetSecureCode();
    return true;
}

bool MainWindow::_PasswordRemovesecurecode_Action() {
    RemoveSecureCode();
    return true;
}

// Returns false, so RunMenuHandler reports the import item as not handled.
bool MainWindow::_miImport_Action() { return false; }

// Dispatches on the action's object name, compared without regard to case. A null action or an
// unknown name does nothing.
void MainWindow::Toolbar11_Action(QAction* item) {
    if (!item)
        return;
    const QString name = item->objectName();
    if (SameText(name, QStringLiteral("btnCategory")))
        EditCategory(true);
    else if (SameText(name, QStringLiteral("btnPassword")))
        EditPassword(true);
    else if (SameText(name, QStringLiteral("btnEdit")))
        EditPassword(false);
    else if (SameText(name, QStringLiteral("btnDelete")))
        DeletePassword();
    else if (SameText(name, QStringLiteral("btnDelCat")))
        DeleteCategory();
    else if (SameText(name, QStringLiteral("btnPrefs")))
        ShowPrefs();
    else if (SameText(name, QStringLiteral("btnLaunch")))
        AutoComplete(true);
    else if (SameText(name, QStringLiteral("btnAuto")))
        AutoComplete(false);
}

void MainWindow::ToolbarStatus() {
    // ListIndex is the current row, and a negative value means there is none; SelCount counts the
    // selected rows.
    const int categoryRow = CategoryListBox->ListIndex();
    const int entryRow = PasswordListBox->ListIndex();
    Toolbar11->btnCategory->setEnabled(true);
    // btnDelCat needs a selection in the category list, while the category edit and delete menu
    // items need a current category row.
    Toolbar11->btnDelCat->setEnabled(CategoryListBox->SelCount() > 0);
    // A new password needs a current category to go into.
    Toolbar11->btnPassword->setEnabled(categoryRow >= 0);
    Toolbar11->btnEdit->setEnabled(entryRow >= 0);
    Toolbar11->btnDelete->setEnabled(PasswordListBox->SelCount() > 0);
    Toolbar11->btnLaunch->setEnabled(entryRow >= 0);
    Toolbar11->btnAuto->setEnabled(entryRow >= 0);
    // Called last so the toolbar and the menus are refreshed together.
    HandleMenuStatus();
}

void MainWindow::HandleMenuStatus() {
    const bool category = CategoryListBox->ListIndex() >= 0;
    const bool selected = PasswordListBox->SelCount() > 0;
    const bool current = PasswordListBox->ListIndex() >= 0;
    SetEnabled(CategoryNew(), true);
    SetEnabled(CategoryEdit(), category);
    SetEnabled(CategoryDelete(), category);
    SetEnabled(miSetMaster(), true);
    // Removing the master password is offered only when the open database has a non-empty
    // encryption key.
    SetEnabled(miRemoveMaster(), DatabaseHasKey());
    SetEnabled(PasswordSetsecurecodeforselecteditems(), selected);
    SetEnabled(PasswordRemovesecurecode(), selected);
    SetEnabled(PasswordNew(), true);
    // Edit, delete, duplicate, move and open URL depend on the selection count, while launch and
    // autocomplete depend on the current row.
    SetEnabled(PasswordEdit(), selected);
    SetEnabled(PasswordDelete(), selected);
    SetEnabled(PasswordDuplicate(), selected);
    SetEnabled(PasswordLaunch(), current);
    SetEnabled(PasswordAutocomplete(), current);
    // Find needs at least one row in the password list.
    SetEnabled(PasswordFind(), PasswordListBox->ListCount() > 0);
    SetEnabled(PasswordMove(), selected);
    SetEnabled(PasswordOpenURL(), selected);
}
