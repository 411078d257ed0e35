/*
 * Opens the launch dialog for the entry highlighted in the password list. It fills the dialog from
 * the database after any secure-code prompt and can first launch the entry's file and the value of
 * its URL field. AutoComplete finds the entry by the ID held in the list's second column and fills
 * the shared LaunchWindow instance. The main window is shown and raised again only if
 * Globals::LaunchWindowClosePushed is set once the dialog ends. ShowBehindFrontWindow leaves the
 * showing to MapBelow.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "autofill/LaunchWindow.h"
#include "controls/Splitview.h"
#include "core/AboutWindow.h"
#include "core/App.h"
#include "core/FieldList.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "core/SupShell.h"
#include "core/Toolbar1.h"
#include "data/EntryStore.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/RowHeightDelegate.h"
#include "platform/Desktop.h"
#include "platform/MapBelow.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace MainWindowSupport;

void MainWindow::AutoComplete(bool launch) {
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords in this category."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to highlight a password first."));
        return;
    }
    // Column 1 holds the entry's ID as text. An unreadable ID or no connected database ends here
    // without any message.
    const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(PasswordListBox->ListIndex(), 1));
    Database* db = App::ConnectedDatabase();
    if (!db || !id)
        return;
    const std::optional<Entry> entry = EntryStore(*db).Read(*id);
    // The error flag is checked before the entry itself, so a failed read is reported as a
    // database error. An entry that is simply missing returns without a word.
    if (db->Error()) {
        App::Instance()->DisplayDatabaseError(true);
        return;
    }
    if (!entry)
        return;
    // Only a non-empty secure code prompts. A wrong or cancelled code stops before the dialog is
    // touched.
    if (!entry->SecureCode.isEmpty() && !Globals::GetSecureCode(entry->Description, entry->SecureCode))
        return;

    // The QPointer turns null if the window is destroyed before exec, and the check before exec
    // relies on that.
    QPointer<LaunchWindow> window = LaunchWindow::Instance();
    window->RecordNumber = *id;
    window->AcceptedSecureCode = entry->SecureCode;
    window->setWindowTitle(QStringLiteral("Brindlecove Passwords - ") + entry->Description);
    Globals::FieldsToListBox(entry->FieldName, entry->FieldValue, entry->FieldMask, window->Listbox1);
    QString address;
    // Field names are compared in upper case, so "url" and "Url" both match. The scan stops at the
    // first match, so only one address is ever opened.
    for (int row = 0; row < window->Listbox1->ListCount(); ++row)
        if (window->Listbox1->Cell(row, 0).toUpper() == QLatin1String("URL")) {
            address = FieldList::Of(window->Listbox1)->Value(row);
            break;
        }
    window->edFile->setText(entry->File);
    window->edNotes->setPlainText(entry->Notes);
    window->CmdStr = entry->Cmd;

    // With launch false, the dialog is filled and shown but nothing is opened.
    if (launch) {
        SupShell::LaunchFile(entry->File, this);
        if (!address.isEmpty())
            SupShell::OpenAddress(address);
    }
    if (window)
        window->exec();
    if (Globals::LaunchWindowClosePushed) {
        setVisible(true);
        raise();
        activateWindow();
    }
}

// The window the run typed into keeps the keyboard and stays in front.
void MainWindow::ShowBehindFrontWindow() { MapBelow::Show(this); }
