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

void MainWindow::DeleteCategory() {
    Trace(QStringLiteral("DeleteCategory"));
    if (CategoryListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no categories to delete."));
        return;
    }
    if (CategoryListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category to delete."));
        return;
    }
    // Continued with deleting: confirmation, removing the category and trashing its entries.
}

void MainWindow::DeletePassword() {
    Trace(QStringLiteral("DeletePassword"));
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to delete."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to delete."));
        return;
    }
    // Continued with deleting: confirmation, trashing or deleting each selected entry.
}
