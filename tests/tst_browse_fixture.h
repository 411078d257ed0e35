#pragma once

// Shared set-up of the find, record view and trash tests: the main-window
// harness, plus trashed rows put straight into the Deleted table and a way to
// answer the secure-code prompt.

#include "tst_mainwindow_fixture.h"

#include "security/SecureCodeWindow.h"

#include <QLineEdit>
#include <QPushButton>

class BrowseHarness : public MainWindowHarness {
public:
    // A row of Deleted, as trashing an entry leaves it.
    qint64 AddTrashed(qint64 categoryId, const Entry& entry, const QString& cmd = QString()) {
        QStringList masks = entry.masks;
        while (masks.size() < entry.names.size())
            masks << QStringLiteral("False");
        const bool inserted = app->DB->SQLExecute(
            QStringLiteral("INSERT INTO Deleted (Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, "
                           "SecureCode, CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {entry.description, entry.names.join(QLatin1Char('\n')), entry.values.join(QLatin1Char('\n')),
             masks.join(QLatin1Char('\n')), entry.file, entry.notes, cmd, entry.secureCode, categoryId});
        if (!Written(inserted))
            return -1;
        const qint64 id = app->DB->LastRowID();
        return Written(app->DB->Commit()) ? id : -1;
    }

    qint64 AddTrashed(qint64 categoryId, const QString& description) {
        Entry entry;
        entry.description = description;
        return AddTrashed(categoryId, entry);
    }

    // One column of a table, all rows, in ID order.
    QStringList Column(const QString& sql) {
        QStringList values;
        auto rs = app->DB->SQLSelect(sql);
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            values << rs->IdxField(1).StringValue();
        return values;
    }

    void DeleteCategory(qint64 id) {
        Written(app->DB->SQLExecute(QStringLiteral("DELETE FROM Categories WHERE ID = ?"), {id}) && app->DB->Commit());
    }
};

// Answers the secure-code prompt with a code (or Cancel when empty); records
// that it was asked.
inline ModalDriver::Handler AnswerSecureCode(const QString& code, bool* asked) {
    return [code, asked](QWidget* modal) {
        auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
        if (!prompt) {
            modal->close();
            return;
        }
        *asked = true;
        if (code.isEmpty()) {
            prompt->btnCancel->click();
            return;
        }
        prompt->edSecureCode->setText(code);
        prompt->btnOK->click();
    };
}
