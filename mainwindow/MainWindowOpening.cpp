/*
 * Opens the web addresses and files of the selected password entries, and copies single values of
 * the current entry to the clipboard. Each entry is read by the ID in column 1 of its list row and
 * must pass its secure-code prompt before any of its values is used. CopyFieldToClipboard and
 * CopyFieldAtToClipboard each pass a picker to CopyValueToClipboard, which gets the entry from
 * CurrentEntryForCopy and beeps on any refusal or empty value.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "core/SupShell.h"
#include "data/EntryStore.h"
#include "lists/ListBox.h"
#include "platform/Desktop.h"

using namespace MainWindowSupport;

bool MainWindow::_PasswordOpenURL_Action() {
    if (PasswordListBox->SelCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no selected passwords, open URL cannot be performed."));
        return true;
    }
    // Every row is checked because a multiple selection need not be contiguous. A selected row
    // whose ID cell does not parse is passed over.
    for (int row = 0; row < PasswordListBox->ListCount(); ++row) {
        if (PasswordListBox->Selected(row))
            if (const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(row, 1)))
                OpenEntry(*id);
        // Runs once for every row, selected or not, so the window repaints while browsers and
        // files open.
        GiveEventLoopATurn();
    }
    // Opening addresses and files can bring other windows up; this puts the main window back on
    // top afterwards.
    BringToFront();
    return true;
}

// Opens every web address of the entry, in field order, then launches its
// file when that exists (one that is not a full path is refused with a
// message). An entry that cannot be read or whose gate is refused is passed
// over without a word.
void MainWindow::OpenEntry(qint64 entryID) {
    Database* db = App::ConnectedDatabase();
    if (!db)
        return;
    const std::optional<Entry> entry = EntryStore(*db).Read(entryID);
    if (!entry)
        return;
    // An entry that has a secure code opens only after the prompt accepts it.
    if (!entry->SecureCode.isEmpty() && !Globals::GetSecureCode(entry->Description, entry->SecureCode))
        return;
    // Field names and values are packed lists read by the same index, so name i belongs to value
    // i.
    for (int i = 0; i < Globals::PackedCount(entry->FieldName); ++i) {
        const QString value = Globals::PackedItem(entry->FieldValue, i);
        // The name is compared in upper case, so "url" and "Url" both match. A URL field with an
        // empty value is skipped.
        if (Globals::PackedItem(entry->FieldName, i).toUpper() == QLatin1String("URL") && !value.isEmpty())
            SupShell::OpenAddress(value);
    }
    SupShell::LaunchFile(entry->File, this);
}

void MainWindow::BringToFront() {
    raise();
    activateWindow();
}

std::optional<Entry> MainWindow::CurrentEntryForCopy() {
    // Uses the current row, not the selection, so exactly one entry is copied from.
    const int row = PasswordListBox->ListIndex();
    Database* db = App::ConnectedDatabase();
    if (row < 0 || !db) {
        Desktop::Beep();
        return std::nullopt;
    }
    const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(row, 1));
    std::optional<Entry> entry = id ? EntryStore(*db).Read(*id) : std::nullopt;
    // The database error is shown only when the read failed and the database reports an error. A
    // row with no entry, or an unparsable ID, only beeps.
    if (!entry && db->Error()) {
        App::Instance()->DisplayDatabaseError(true);
        Desktop::Beep();
        return std::nullopt;
    }
    if (!entry) {
        Desktop::Beep();
        return std::nullopt;
    }
    if (!entry->SecureCode.isEmpty() && !Globals::GetSecureCode(entry->Description, entry->SecureCode)) {
        Desktop::Beep();
        return std::nullopt;
    }
    return entry;
}

// Every refusal beeps once in CurrentEntryForCopy, and an empty picked value beeps here. In
// neither case does anything reach the clipboard.
void MainWindow::CopyValueToClipboard(const std::function<QString(const Entry&)>& pick) {
    const std::optional<Entry> entry = CurrentEntryForCopy();
    if (!entry)
        return;
    const QString value = pick(*entry);
    if (value.isEmpty())
        Desktop::Beep();
    else
        Desktop::SetClipboardText(value);
}

void MainWindow::CopyFieldToClipboard(const QString& name) {
    CopyValueToClipboard([&name](const Entry& entry) {
        // Notes and the launch file are matched by name before the custom fields are searched.
        if (SameText(name, QStringLiteral("Notes")))
            return entry.Notes;
        if (SameText(name, QStringLiteral("File")) || SameText(name, QStringLiteral("Launch file")))
            return entry.File;
        // The last matching field wins. For example, with fields Login and login, the value at
        // index 1 is copied.
        int found = -1;
        for (int i = 0; i < Globals::PackedCount(entry.FieldName); ++i)
            if (SameText(Globals::PackedItem(entry.FieldName, i), name))
                found = i;
        // A name that matches no field gives an empty string, which CopyValueToClipboard turns
        // into a beep.
        return found < 0 ? QString() : Globals::PackedItem(entry.FieldValue, found);
    });
}

void MainWindow::CopyFieldAtToClipboard(int fieldIndex) {
    // The index addresses the packed values directly, without looking at the field names.
    CopyValueToClipboard(
        [fieldIndex](const Entry& entry) { return Globals::PackedItem(entry.FieldValue, fieldIndex); });
}
