/*
 * Opens the preferences and master-password windows as modal dialogs. ChangeMaster refreshes the
 * toolbar and menu states after its dialog closes, since DatabaseHasKey decides whether the
 * remove-master item is enabled. The remove-master handler returns true, so RunMenuHandler counts
 * that item as handled.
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
#include "platform/Desktop.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"
#include "settings/PrefsWindow.h"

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

void MainWindow::ShowPrefs() { PrefsWindow::Instance()->ShowModal(); }

void MainWindow::ChangeMaster() {
    ChangeMasterWindow::Instance()->ShowModal();
    ToolbarStatus();
}

bool MainWindow::_miRemoveMaster_Action() {
    RemoveMasterWindow::Instance()->ShowModal();
    return true;
}
