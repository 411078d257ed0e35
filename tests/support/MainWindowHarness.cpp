/*
 * Runs the program's App in a TestHome. Start makes the App, runs its open event and takes the
 * MainWindow singleton; Restart tears down window and App and starts again in the same home. The
 * destructor clears the help-file override and desktop recorder before deleting window and App.
 * Fixture helpers work on app->DB, directly or through TestDatabase, and report failed writes
 * through Written. The Refuse helpers install triggers, a deferred foreign key or an authorizer so
 * that later writes, commits or rollbacks fail.
 */
#include "support/MainWindowHarness.h"

#include "core/App.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "security/SecureCodeWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sqlcipher/sqlite3.h>

namespace {

// Filled by NoteConnection, whose callback has no other way to hand the handle back; reset by
// RefuseRollbacks before each capture.
sqlite3* connection = nullptr;

// A function of our own is the one door to the engine's handle of a connection.
void NoteConnection(sqlite3_context* context, int, sqlite3_value**) {
    // The engine hands the function the connection running the query, so one call through app->DB
    // exposes that connection's handle.
    connection = sqlite3_context_db_handle(context);
    sqlite3_result_null(context);
}

int DenyRollback(void*, int action, const char* detail, const char*, const char*, const char*) {
    // Only ROLLBACK statements are denied, in any letter case; BEGIN and COMMIT still pass.
    const bool rollback = action == SQLITE_TRANSACTION && detail && qstricmp(detail, "ROLLBACK") == 0;
    return rollback ? SQLITE_DENY : SQLITE_OK;
}

}  // namespace

MainWindowHarness::MainWindowHarness() = default;

MainWindowHarness::~MainWindowHarness() {
    MainWindow::SetHelpFileOverride(QString());
    Desktop::SetRecorder(nullptr);
    DeleteWindow();
    home.DestroyApp();
}

MainWindow* MainWindowHarness::Start() {
    app = home.MakeApp();
    app->Event_Open();
    window = MainWindow::Instance();
    return window;
}

MainWindow* MainWindowHarness::Restart() {
    DeleteWindow();
    home.DestroyApp();
    return Start();
}

void MainWindowHarness::DeleteWindow() {
    // Deletes only when a window exists; the pointer is cleared either way.
    if (MainWindow::Exists())
        delete MainWindow::Instance();
    window = nullptr;
}

bool MainWindowHarness::Activate() {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

bool MainWindowHarness::Written(bool ok) {
    // Records a failure against this file with "adding a fixture row" and returns `ok`, so callers
    // carry on.
    return QTest::qVerify(ok, "write", "adding a fixture row", __FILE__, __LINE__);
}

TestDatabase MainWindowHarness::Data() { return TestDatabase(*app->DB); }

qint64 MainWindowHarness::AddCategory(const QString& name) { return Data().AddCategory(name); }

qint64 MainWindowHarness::AddEntry(qint64 categoryId, const Entry& entry) { return Data().AddEntry(categoryId, entry); }

qint64 MainWindowHarness::AddEntry(qint64 categoryId, const QString& description) {
    return Data().AddEntry(categoryId, description);
}

qint64 MainWindowHarness::AddTrashed(qint64 categoryId, const Entry& entry) {
    return Data().AddTrashed(categoryId, entry);
}

qint64 MainWindowHarness::AddTrashed(qint64 categoryId, const QString& description) {
    return Data().AddTrashed(categoryId, description);
}

void MainWindowHarness::DeleteCategory(qint64 id) {
    // The && means Commit is skipped when the DELETE fails.
    Written(app->DB->SQLExecute(QStringLiteral("DELETE FROM Categories WHERE ID = ?"), {id}) && app->DB->Commit());
}

QStringList MainWindowHarness::Column(const QString& sql, const QVariantList& params) {
    QStringList values;
    auto rs = app->DB->SQLSelect(sql, params);
    // Fields are numbered from 1, so index 1 is the query's first column.
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        values << rs->IdxField(1).StringValue();
    return values;
}

QString MainWindowHarness::Value(const char* table, qint64 id, const char* column) {
    auto rs = app->DB->SQLSelect(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(QLatin1String(column), QLatin1String(table)), {id});
    if (!rs || rs->IsEOF())
        return QStringLiteral("<no row>");
    return rs->IdxField(1).StringValue();
}

int MainWindowHarness::RowCount(const char* table) {
    auto rs = app->DB->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    // -1 when the query fails.
    return rs ? rs->IdxField(1).StringValue().toInt() : -1;
}

void MainWindowHarness::RefuseWrites(const char* table) {
    // Creates refuse_INSERT_<table> and refuse_UPDATE_<table>, whose RAISE(ABORT) fails the
    // statement; deletes still pass, and a second call for the same table fails on the existing
    // trigger names.
    for (const char* action : {"INSERT", "UPDATE"})
        Written(app->DB->SQLExecute(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 BEGIN SELECT "
                                                   "RAISE(ABORT, 'writes refused'); END")
                                        .arg(QLatin1String(action), QLatin1String(table))));
    Written(app->DB->Commit());
}

void MainWindowHarness::RefuseCommits(const char* table) {
    // A deferred foreign key is checked only when the change is committed.
    Written(app->DB->SQLExecute(QStringLiteral("PRAGMA foreign_keys = ON")));
    Written(
        app->DB->SQLExecute(QStringLiteral("CREATE TABLE IF NOT EXISTS commit_guard_parent (id INTEGER PRIMARY KEY)")));
    Written(
        app->DB->SQLExecute(QStringLiteral("CREATE TABLE IF NOT EXISTS commit_guard (parent INTEGER REFERENCES "
                                           "commit_guard_parent (id) DEFERRABLE INITIALLY DEFERRED)")));
    // Each change inserts a commit_guard row whose parent 1 has no commit_guard_parent row, so the
    // deferred key fails at commit. IF NOT EXISTS lets the guard tables serve several tables.
    for (const char* action : {"INSERT", "UPDATE", "DELETE"})
        Written(app->DB->SQLExecute(QStringLiteral("CREATE TRIGGER guard_%1_%2 AFTER %1 ON %2 BEGIN INSERT INTO "
                                                   "commit_guard VALUES (1); END")
                                        .arg(QLatin1String(action), QLatin1String(table))));
    Written(app->DB->Commit());
}

void MainWindowHarness::RefuseRollbacks() {
    connection = nullptr;
    // Registers the function, runs it once to capture the handle, then checks that a handle was
    // captured.
    QVERIFY(app->DB->CreateFunction(QStringLiteral("note_connection"), 0, &NoteConnection));
    QVERIFY(app->DB->SQLSelect(QStringLiteral("SELECT note_connection()")));
    QVERIFY(connection);
    // A connection holds one authorizer, so this replaces any earlier one.
    sqlite3_set_authorizer(connection, &DenyRollback, nullptr);
}

QStringList MainWindowHarness::Names(const ListBox* list) {
    QStringList names;
    for (int row = 0; row < list->ListCount(); ++row)
        names << list->Cell(row, 0);
    return names;
}

QList<int> MainWindowHarness::SelectedRows(const ListBox* list) {
    QList<int> rows;
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Selected(row))
            rows << row;
    return rows;
}

std::function<void(QWidget*)> MainWindowHarness::AnswerSecureCode(const QString& code, bool* asked) {
    // The code is captured by value and `asked` by pointer; any other modal is closed without
    // setting `asked`.
    return [code, asked](QWidget* modal) {
        auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
        if (!prompt) {
            modal->close();
            return;
        }
        *asked = true;
        // An empty code answers with Cancel.
        if (code.isEmpty()) {
            prompt->btnCancel->click();
            return;
        }
        prompt->edSecureCode->setText(code);
        prompt->btnOK->click();
    };
}
