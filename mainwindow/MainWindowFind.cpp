#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "browse/FindWindow.h"

using namespace MainWindowSupport;

void MainWindow::FindPassword() {
    Trace(QStringLiteral("FindPassword"));
    FindWindow::Instance()->ShowModal();
}
