/*
 * Shows the shared FindWindow instance as a modal dialog.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "browse/FindWindow.h"

using namespace MainWindowSupport;

void MainWindow::FindPassword() { FindWindow::Instance()->ShowModal(); }
