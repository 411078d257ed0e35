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

bool MainWindow::_PasswordOpenURL_Action() {
    Trace(QStringLiteral("_PasswordOpenURL_Action"));
    if (PasswordListBox->SelCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no selected passwords, open URL cannot be performed."));
        return true;
    }
    // Continued with opening: URLs and files of every selected entry, through the secure-code gate.
    return true;
}

std::unique_ptr<RecordSet> MainWindow::CurrentEntryForCopy() {
    const int row = PasswordListBox->ListIndex();
    Database* db = OpenDatabase();
    if (row < 0 || !db) {
        Desktop::Beep();
        return nullptr;
    }
    auto rs = db->SQLSelect(QString::fromLatin1(kSelectEntry), {PasswordListBox->Cell(row, 1)});
    if (db->Error() || !rs) {
        App::Instance()->DisplayDatabaseError(true);
        Desktop::Beep();
        return nullptr;
    }
    if (rs->IsEOF()) {
        Desktop::Beep();
        return nullptr;
    }
    const QString code = rs->Field(QStringLiteral("SecureCode")).StringValue();
    if (!code.isEmpty() && !Globals::GetSecureCode(rs->Field(QStringLiteral("Description")).StringValue(), code)) {
        Desktop::Beep();
        return nullptr;
    }
    return rs;
}

void MainWindow::CopyValueToClipboard(const std::function<QString(RecordSet&)>& pick) {
    std::unique_ptr<RecordSet> rs = CurrentEntryForCopy();
    if (!rs)
        return;
    const QString value = pick(*rs);
    rs->Close();
    if (value.isEmpty())
        Desktop::Beep();
    else
        Desktop::SetClipboardText(value);
}

void MainWindow::CopyFieldToClipboard(const QString& name) {
    CopyValueToClipboard([&name](RecordSet& rs) {
        if (SameText(name, QStringLiteral("Notes")))
            return rs.Field(QStringLiteral("Notes")).StringValue();
        if (SameText(name, QStringLiteral("File")))
            return rs.Field(QStringLiteral("File")).StringValue();
        const QString names = rs.Field(QStringLiteral("FieldName")).StringValue();
        int found = -1;
        for (int i = 0; i < Globals::PackedCount(names); ++i)
            if (SameText(Globals::PackedItem(names, i), name))
                found = i;
        return found < 0 ? QString() : Globals::PackedItem(rs.Field(QStringLiteral("FieldValue")).StringValue(), found);
    });
}

void MainWindow::CopyFieldAtToClipboard(int fieldIndex) {
    CopyValueToClipboard([fieldIndex](RecordSet& rs) {
        return Globals::PackedItem(rs.Field(QStringLiteral("FieldValue")).StringValue(), fieldIndex);
    });
}
