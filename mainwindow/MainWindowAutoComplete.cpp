#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "controls/Splitview.h"
#include "core/AboutWindow.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "core/SupPrefs.h"
#include "core/SupShell.h"
#include "core/Toolbar1.h"
#include "mainwindow/RowHeightDelegate.h"
#include "platform/Desktop.h"
#include "platform/ListBox.h"
#include "platform/RecordSet.h"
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

void MainWindow::AutoComplete(bool launch) {
    Trace(QStringLiteral("AutoComplete(%1)").arg(BoolText(launch)));
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords in this category."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to highlight a password first."));
        return;
    }
    // Continued where the auto-complete window is built: read the entry, secure-code gate,
    // launch when asked, fill and show the window.
}
