#pragma once

// Shared set-up of the main-window test programs: a throw-away home, a
// started App with its database, helpers that add and read rows.

#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <functional>

class App;
class ListBox;
class MainWindow;
class QWidget;

// A started program in a temporary home. Destroying it deletes the main
// window and the App.
class MainWindowHarness {
public:
    MainWindowHarness();
    ~MainWindowHarness();
    MainWindowHarness(const MainWindowHarness&) = delete;
    MainWindowHarness& operator=(const MainWindowHarness&) = delete;

    // Runs the program's start-up: preferences, database, shown and filled window.
    MainWindow* Start();
    // Ends this run and starts the program again in the same home.
    MainWindow* Restart();
    void DeleteWindow();
    bool Activate();

    // A failed write is recorded as a test failure; the ID is then -1.
    static bool Written(bool ok);

    using Entry = TestDatabase::Entry;

    // Rows added to the program's open database (see TestDatabase).
    TestDatabase Data();
    qint64 AddCategory(const QString& name);
    qint64 AddEntry(qint64 categoryId, const Entry& entry);
    qint64 AddEntry(qint64 categoryId, const QString& description);
    // A row of Deleted, as trashing an entry leaves it.
    qint64 AddTrashed(qint64 categoryId, const Entry& entry);
    qint64 AddTrashed(qint64 categoryId, const QString& description);
    void DeleteCategory(qint64 id);

    // One column of a query's result, all rows.
    QStringList Column(const QString& sql, const QVariantList& params = {});
    // One column of one row, as the database holds it ("<no row>" when there is none).
    QString Value(const char* table, qint64 id, const char* column);
    int RowCount(const char* table);
    // Makes every write to a table fail, as a full disk or a locked file would.
    void RefuseWrites(const char* table);
    // Lets every change of a table through, but the Commit that would keep
    // it fails (and leaves the change open for a rollback), as a disk that
    // fills at the last moment would.
    void RefuseCommits(const char* table);
    // Makes every Rollback of the program's connection fail (the transaction
    // stays open), as an I/O error while undoing would. Closing the
    // connection still undoes what was not committed.
    void RefuseRollbacks();

    // Visible names of a list's rows, top to bottom.
    static QStringList Names(const ListBox* list);
    static QList<int> SelectedRows(const ListBox* list);

    // A modal-driver step that answers the secure-code prompt with a code (or
    // Cancel when empty) and records that it was asked.
    static std::function<void(QWidget*)> AnswerSecureCode(const QString& code, bool* asked);

    TestHome home;
    App* app = nullptr;
    MainWindow* window = nullptr;
};
