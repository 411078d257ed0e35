/*
 * Sets or clears the secure code on every selected password entry. SetSecureCode asks for the code
 * in a modal SecureCodeWindow, and RemoveSecureCode passes an empty code. Both go through
 * WriteSecureCodes, which writes and commits one entry at a time. Both then refresh the password
 * list, keeping the current row, and report if any entry was not written. A quit that begins while
 * this runs stops the work between entries.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/EntryStore.h"
#include "data/SecureCodeWriter.h"
#include "lists/ListBox.h"
#include "security/SecureCodeWindow.h"

#include <QLabel>
#include <QLineEdit>

using namespace MainWindowSupport;

namespace {
// True only when an application exists and it is shutting down. It is checked after the dialog and
// between rows so that a quit ends the work.
bool Quitting() { return App::Instance() && App::Instance()->IsQuitting(); }
}  // namespace

void MainWindow::SetSecureCode() {
    if (PasswordListBox->SelCount() <= 0)
        return;
    SecureCodeWindow prompt;
    prompt.stDescription->setText(PasswordListBox->SelCount() > 1
                                      ? QStringLiteral("Set secure code for selected items.")
                                      : QStringLiteral("Set secure code for this item."));
    // Both the window's stored code and its field start empty, so nothing from an earlier use
    // shows or carries over.
    prompt.SecureCode.clear();
    prompt.edSecureCode->clear();
    prompt.ShowModal();
    // The text is turned into its stored form at once and the field is cleared, so the typed code
    // does not stay in the widget.
    const QString code = Globals::SecureCodeToStore(prompt.edSecureCode->text());
    prompt.edSecureCode->clear();
    // Any ButtonPushed other than 0, a quit begun during the dialog, or an empty stored code ends
    // here, and no entry is written.
    if (prompt.ButtonPushed != 0 || Quitting() || code.isEmpty())
        return;
    const bool allWritten = WriteSecureCodes(code);
    UpdatePasswordList(PasswordListBox->ListIndex());
    if (!allWritten)
        Globals::ErrorMsg(QStringLiteral("The secure code for some items could not be set."));
}

void MainWindow::RemoveSecureCode() {
    if (PasswordListBox->SelCount() <= 0)
        return;
    const bool allWritten = WriteSecureCodes(QString());
    UpdatePasswordList(PasswordListBox->ListIndex());
    if (!allWritten)
        Globals::ErrorMsg(QStringLiteral("The secure code for some items could not be removed."));
}

// Every selected entry whose gate passes gets the code, each in a
// transaction of its own. A refused gate is the user's choice, not a failure.
bool MainWindow::WriteSecureCodes(const QString& code) {
    Database* db = App::ConnectedDatabase();
    if (!db)
        return false;
    bool allWritten = true;
    // The quit check stops the walk between rows; the result then covers only the rows reached.
    for (int row = 0; row < PasswordListBox->ListCount() && !Quitting(); ++row) {
        if (PasswordListBox->Selected(row)) {
            const std::optional<qint64> id = SupMisc::ID(PasswordListBox->Cell(row, 1));
            const std::optional<Entry> entry = id ? EntryStore(*db).Read(*id) : std::nullopt;
            if (!entry) {
                allWritten = false;
            } else if (entry->SecureCode.isEmpty() || Globals::GetSecureCode(entry->Description, entry->SecureCode)) {
                // Each entry is written and committed on its own. A failure rolls back only that
                // entry, and when RollbackOrQuit returns false the walk stops and reports false.
                if (!SecureCodeWriter(*db).Write(*id, code) || !db->Commit()) {
                    allWritten = false;
                    if (!App::Instance()->RollbackOrQuit())
                        return false;
                }
            }
        }
        GiveEventLoopATurn();
    }
    return allWritten;
}
