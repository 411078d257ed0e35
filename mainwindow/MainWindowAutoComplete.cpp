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
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWindow>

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
    const qint64 id = SupMisc::Val(PasswordListBox->Cell(PasswordListBox->ListIndex(), 1));
    Database* db = App::ConnectedDatabase();
    if (!db)
        return;
    const std::optional<Entry> entry = EntryStore(*db).Read(id);
    if (db->Error()) {
        App::Instance()->DisplayDatabaseError(true);
        return;
    }
    if (!entry)
        return;
    if (!entry->SecureCode.isEmpty() && !Globals::GetSecureCode(entry->Description, entry->SecureCode))
        return;

    QPointer<LaunchWindow> window = LaunchWindow::Instance();
    window->RecordNumber = static_cast<qint32>(id);
    window->AcceptedSecureCode = entry->SecureCode;
    window->setWindowTitle(QStringLiteral("Brindlecove Passwords - ") + entry->Description);
    Globals::FieldsToListBox(entry->FieldName, entry->FieldValue, entry->FieldMask, window->Listbox1);
    QString address;
    for (int row = 0; row < window->Listbox1->ListCount(); ++row)
        if (window->Listbox1->Cell(row, 0).toUpper() == QLatin1String("URL")) {
            address = FieldList::Of(window->Listbox1)->Value(row);
            break;
        }
    window->edFile->setText(entry->File);
    window->edNotes->setPlainText(entry->Notes);
    window->CmdStr = entry->Cmd;

    if (launch) {
        if (!entry->File.isEmpty() && QFileInfo::exists(entry->File) && !Desktop::LaunchFile(entry->File))
            Globals::ErrorMsg(QStringLiteral("Error code -1"));
        if (!address.isEmpty())
            Desktop::ShowURL(address);
    }
    if (window)
        window->exec();
    if (Globals::LaunchWindowClosePushed) {
        setVisible(true);
        raise();
        activateWindow();
    }
}

// On X11 a window maps as one the window manager is not to activate when
// its user time is 0 at the map. Qt writes 0 only for a window that carries
// this property as it maps (the widget attribute reaches the window only
// when the window is made), and otherwise the time of the user's last click,
// which makes the window manager hand the main window the keyboard. Nothing
// here asks for activation. A window that is not to be activated may still
// be raised as it maps (a window manager raises splash screens so): it is
// lowered at once, behind the window in front.
void MainWindow::ShowBehindFrontWindow() {
    if (isVisible())
        return;
    winId();
    QWindow* handle = windowHandle();
    handle->setProperty("_q_showWithoutActivating", true);
    setVisible(true);
    handle->setProperty("_q_showWithoutActivating", QVariant());
    lower();
}
