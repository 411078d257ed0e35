// Deleting categories and entries: the questions, the trash or deletion for
// good, and what a failing step leaves behind.

#include "core/App.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "data/SupPrefs.h"
#include "database/RecordSet.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// Every column a trashed entry keeps apart from its ID, in one fixed order. Populate inserts with
// it and Trashed reads with it, so each trashed row is compared field by field, ending with
// CategoryID.
const QString kEntryColumns =
    QStringLiteral("Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, CategoryID");

// Every row of a query, its cells joined with "|".
QStringList Rows(Database& db, const QString& sql) {
    QStringList rows;
    auto rs = db.SQLSelect(sql);
    // A failed query comes back as one row that holds the error text. A comparison then fails and
    // shows why, rather than quietly matching an empty list.
    if (!rs)
        return {QStringLiteral("query failed: ") + db.ErrorMessage()};
    for (; !rs->IsEOF(); rs->MoveNext()) {
        QStringList cells;
        // Columns are read from 1 up to FieldCount. Each row becomes its cells joined by '|', so
        // an empty cell shows as two '|' side by side.
        for (int column = 1; column <= rs->FieldCount(); ++column)
            cells << rs->IdxField(column).StringValue();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace

// Qt Test calls init before each test function, and before each of its data rows, so every case
// starts with a fresh harness, window and data set from Populate. cleanup drops the harness after
// each one.
class TestCommandsDelete : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteCategory_data();
    void deleteCategory();
    void deletingACategoryIsAllOrNothing();
    void deletingTheLastCategoryRowSelectsTheFirst();
    void deletePasswords_data();
    void deletePasswords();
    void oneFailureAmongSeveral_data();
    void oneFailureAmongSeveral();
    void aSingleFailureIsReported();
    void aFailedRollbackStopsTheLoop_data();
    void aFailedRollbackStopsTheLoop();
    void aFailedCommitChangesNothing_data();
    void aFailedCommitChangesNothing();
    void aMissingTrashIsMade();

private:
    // Bank (Current, Savings, Pension) and Shopping (Shoes); Bank selected.
    void Populate();
    // Deleting the entry with this ID fails in the database.
    void RefuseDeleting(qint64 id);
    // Descriptions in ID order, that is, insertion order. `where` is pasted before ORDER BY as it
    // stands, so it must be a whole clause that begins with WHERE.
    QStringList Entries(const QString& where = QString());
    QStringList Trashed();
    static void SetPrefs(const QString& confirm, const QString& permanent);

    // Owns the harness for one test. cleanup resets it, and init builds a new one.
    std::unique_ptr<MainWindowHarness> h;
    // The window that Start returns. Populate and every test drive deletions through it.
    MainWindow* w = nullptr;
    // Category IDs from AddCategory. The expected trash rows end with bank, and the entry counts
    // are filtered by it.
    qint64 bank = 0;
    qint64 shopping = 0;
    // Index 2 is Pension, the entry that RefuseDeleting targets in most failure tests.
    QList<qint64> ids;  // Current, Savings, Pension, Shoes
};

// Start must come before Populate, because Populate reloads the window's category list.
void TestCommandsDelete::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    Populate();
}

void TestCommandsDelete::cleanup() { h.reset(); }

void TestCommandsDelete::Populate() {
    bank = h->AddCategory(QStringLiteral("Bank"));
    shopping = h->AddCategory(QStringLiteral("Shopping"));
    ids.clear();
    const auto add = [this](qint64 category, const QString& description) {
        // Each entry has two field names and matching newline-separated values and masks. Only
        // Savings gets a SecureCode ("42"), so the trash comparison covers both an empty and a
        // filled code.
        QVERIFY(h->app->DB->SQLExecute(
            QStringLiteral("INSERT INTO Passwords (") + kEntryColumns +
                QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {description, QStringLiteral("User\nPin"), description + QStringLiteral("-user\n1234"),
             QStringLiteral("False\nTrue"), QStringLiteral("/files/") + description,
             QStringLiteral("notes of ") + description, QStringLiteral("\tTAB\tENTER"),
             description == QLatin1String("Savings") ? QStringLiteral("42") : QString(), category}));
        // LastRowID is read before the commit, so ids follows insertion order: Current, Savings,
        // Pension, Shoes.
        ids << h->app->DB->LastRowID();
        QVERIFY(h->app->DB->Commit());
    };
    add(bank, QStringLiteral("Current"));
    add(bank, QStringLiteral("Savings"));
    add(bank, QStringLiteral("Pension"));
    add(shopping, QStringLiteral("Shoes"));
    // Trashed entries are numbered after this one, never with their old IDs.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("INSERT INTO Deleted (ID, Description) VALUES (500, 'Old')")));
    QVERIFY(h->app->DB->Commit());
    // Selecting row 0 (Bank) loads its entries into the entry list.
    w->UpdateCategoryList(0);
    // The list shows names in alphabetical order, so rows 0, 1 and 2 are Current, Pension and
    // Savings, unlike their ID order (Current, Savings, Pension). The row numbers in the later
    // tests depend on this.
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"Current", "Pension", "Savings"}));
}

void TestCommandsDelete::RefuseDeleting(qint64 id) {
    // RAISE(ABORT) inside a BEFORE DELETE trigger makes the delete of that one row fail with the
    // message 'kept'. SQLite reports this under result code 19, the "Database error: 19\nkept" the
    // tests expect. The trigger name is fixed, so a test can refuse only one ID.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Passwords WHEN OLD.ID = ") +
                                   QString::number(id) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    QVERIFY(h->app->DB->Commit());
}

QStringList TestCommandsDelete::Entries(const QString& where) {
    return Rows(*h->app->DB,
                QStringLiteral("SELECT Description FROM Passwords ") + where + QStringLiteral(" ORDER BY ID"));
}

// Entries trashed by the test, with every column but their new ID.
QStringList TestCommandsDelete::Trashed() {
    // ID > 500 skips the seeded 'Old' row and keeps everything trashed during the test. Ordering
    // by new ID gives the order in which entries reached the trash.
    return Rows(*h->app->DB,
                QStringLiteral("SELECT ") + kEntryColumns + QStringLiteral(" FROM Deleted WHERE ID > 500 ORDER BY ID"));
}

// The values are stored as the raw strings given, so a test can pass lowercase or empty values and
// see how they are read.
void TestCommandsDelete::SetPrefs(const QString& confirm, const QString& permanent) {
    SupPrefs::PutPref(QStringLiteral("ConfirmDelete"), confirm);
    SupPrefs::PutPref(QStringLiteral("PermDelete"), permanent);
}

void TestCommandsDelete::deleteCategory_data() {
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("permanent");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("trashed");
    QTest::newRow("asked, yes, to the trash") << "True"
                                              << "False" << true << true << true;
    // The lowercase "true" shows that ConfirmDelete is read case-insensitively.
    QTest::newRow("asked, no") << "true"
                               << "False" << false << false << false;
    QTest::newRow("not asked, for good") << "False"
                                         << "True" << false << true << false;
    // With both prefs empty nothing is asked, and the entries go to the trash. The answer column
    // is then never used.
    QTest::newRow("PermDelete unset goes to the trash") << ""
                                                        << "" << false << true << true;
}

void TestCommandsDelete::deleteCategory() {
    QFETCH(QString, confirm);
    QFETCH(QString, permanent);
    QFETCH(bool, answer);
    QFETCH(bool, deleted);
    QFETCH(bool, trashed);
    SetPrefs(confirm, permanent);
    const QStringList before = Trashed();
    ModalDriver driver;
    // Only one yes/no question is expected. When confirmation is off, the queued answer stays
    // unused.
    driver.QueueAnswer(answer);
    w->DeleteCategory();
    // Mirrors the case-insensitive reading of ConfirmDelete: "true" asks, while "False" and "" do
    // not.
    const bool asked = confirm.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    QCOMPARE(driver.questions,
             asked ? QStringList{"Are you sure you want to delete the category \"Bank\"\nand any passwords therein?"}
                   : QStringList());
    QVERIFY(driver.messages.isEmpty());
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox),
             (deleted ? QStringList{"Shopping"} : QStringList{"Bank", "Shopping"}));
    // Entries is in ID order, not the list's alphabetical order.
    QCOMPARE(Entries(), (deleted ? QStringList{"Shoes"} : QStringList{"Current", "Savings", "Pension", "Shoes"}));
    if (trashed) {
        const QString bankId = QString::number(bank);
        // The three Bank entries reached the trash in their ID order, each with every field
        // copied. Current and Pension show their empty SecureCode as "||".
        QCOMPARE(
            Trashed(),
            (QStringList{
                "Current|User\nPin|Current-user\n1234|False\nTrue|/files/Current|notes of Current|\tTAB\tENTER||" +
                    bankId,
                "Savings|User\nPin|Savings-user\n1234|False\nTrue|/files/Savings|notes of Savings|\tTAB\tENTER|42|" +
                    bankId,
                "Pension|User\nPin|Pension-user\n1234|False\nTrue|/files/Pension|notes of Pension|\tTAB\tENTER||" +
                    bankId}));
    } else {
        // A declined or permanent deletion must not touch the trash as it stood before the call.
        QCOMPARE(Trashed(), before);
    }
    // The reloaded list selects the same position, and the entry list follows it.
    QCOMPARE(w->CategoryListBox->ListIndex(), 0);
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox),
             (deleted ? QStringList{"Shoes"} : QStringList{"Current", "Pension", "Savings"}));
}

void TestCommandsDelete::deletingACategoryIsAllOrNothing() {
    // No question, so the deletion goes to the trash. Refusing Pension makes the last step fail
    // after Current and Savings were already handled.
    SetPrefs(QStringLiteral("False"), QStringLiteral("False"));
    RefuseDeleting(ids.at(2));
    ModalDriver driver;
    w->DeleteCategory();
    // A failure while deleting a category shows the database's own error text in a
    // NotifyBoxWindow.
    QCOMPARE(driver.messages, QStringList{"Database error: 19\nkept"});
    QCOMPARE(driver.messageKinds, QStringList{"NotifyBoxWindow"});
    QCOMPARE(Rows(*h->app->DB, QStringLiteral("SELECT Category FROM Categories ORDER BY ID")),
             (QStringList{"Bank", "Shopping"}));
    // Current and Savings are back as well: none of the category's deletion was kept.
    QCOMPARE(Entries(), (QStringList{"Current", "Savings", "Pension", "Shoes"}));
    QVERIFY(Trashed().isEmpty());
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), (QStringList{"Bank", "Shopping"}));
}

void TestCommandsDelete::deletingTheLastCategoryRowSelectsTheFirst() {
    // Permanent and unasked, so two calls in a row need no answers.
    SetPrefs(QStringLiteral("False"), QStringLiteral("True"));
    ModalDriver driver;
    // Selects Shopping, the last row, before it is deleted.
    w->UpdateCategoryList(1);
    w->DeleteCategory();
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), QStringList{"Bank"});
    QCOMPARE(w->CategoryListBox->ListIndex(), 0);
    w->DeleteCategory();
    // Deleting Bank, the only category left, empties both lists. Shoes went with Shopping, so no
    // entry remains at all.
    QCOMPARE(w->CategoryListBox->ListCount(), 0);
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
    QVERIFY(Entries().isEmpty());
    QVERIFY(driver.messages.isEmpty());
}

void TestCommandsDelete::deletePasswords_data() {
    // Row numbers in the alphabetical list: 0 Current, 1 Pension, 2 Savings.
    QTest::addColumn<QList<int>>("rows");  // selected rows of Current, Pension, Savings
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("permanent");
    QTest::addColumn<QString>("question");  // "" = none asked
    QTest::addColumn<QStringList>("left");
    // Deleting row 1 removes Pension, leaving Current and Savings. A single entry is named in the
    // question.
    QTest::newRow("one, asked, trash") << QList<int>{1} << "True"
                                       << "False"
                                       << "Are you sure you want to delete the password \"Pension\"?"
                                       << QStringList{"Current", "Savings"};
    QTest::newRow("one, not asked, for good") << QList<int>{0} << "False"
                                              << "True"
                                              << "" << QStringList{"Pension", "Savings"};
    // With several rows selected, the question is generic and names no entry.
    QTest::newRow("three, asked, for good")
        << QList<int>{0, 1, 2} << "True"
        << "True"
        << "Are you sure you want to delete the selected passwords?" << QStringList{};
    QTest::newRow("two, not asked, trash") << QList<int>{0, 2} << "False"
                                           << "False"
                                           << "" << QStringList{"Pension"};
}

void TestCommandsDelete::deletePasswords() {
    QFETCH(QList<int>, rows);
    QFETCH(QString, confirm);
    QFETCH(QString, permanent);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    SetPrefs(confirm, permanent);
    QStringList chosen;
    // The names are read from the list before deletion, because the rows disappear afterwards.
    for (int row : rows) {
        w->PasswordListBox->SetSelected(row, true);
        chosen << w->PasswordListBox->Cell(row, 0);
    }
    ModalDriver driver;
    // Yes is queued in every case. It is consumed only when a question is asked.
    driver.QueueAnswer(true);
    w->DeletePassword();
    QCOMPARE(driver.questions, question.isEmpty() ? QStringList() : QStringList{question});
    QVERIFY(driver.messages.isEmpty());
    // Rows go from the list one by one; the rest keep their order.
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), left);
    // Only the count in Bank is checked here. The names are checked through the list above.
    QCOMPARE(Entries(QStringLiteral("WHERE CategoryID = ") + QString::number(bank)).size(), left.size());
    QStringList trashed;
    // The first '|' section is the Description.
    for (const QString& row : Trashed())
        trashed << row.section(QLatin1Char('|'), 0, 0);
    // Both sides are sorted, because the trash order follows the order of the delete loop, not the
    // selection order.
    trashed.sort();
    chosen.sort();
    QCOMPARE(trashed, permanent == QLatin1String("True") ? QStringList() : chosen);
}

void TestCommandsDelete::oneFailureAmongSeveral_data() {
    QTest::addColumn<QString>("permanent");
    QTest::newRow("to the trash") << "False";
    QTest::newRow("for good") << "True";
}

void TestCommandsDelete::oneFailureAmongSeveral() {
    QFETCH(QString, permanent);
    // No question asked; the data row chooses the trash or deletion for good.
    SetPrefs(QStringLiteral("False"), permanent);
    RefuseDeleting(ids.at(2));  // Pension, the middle row
    for (int row = 0; row < 3; ++row)
        w->PasswordListBox->SetSelected(row, true);
    ModalDriver driver;
    w->DeletePassword();
    // When more than one entry is deleted, a failure gives one generic NotifyWindow message, not
    // the database error text.
    QCOMPARE(driver.messages, QStringList{"There was an error/were errors during deletion."});
    QCOMPARE(driver.messageKinds, QStringList{"NotifyWindow"});
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), QStringList{"Pension"});
    // The refused entry stays, now as row 0, and is still selected.
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{0});
    QCOMPARE(Entries(), (QStringList{"Pension", "Shoes"}));
    // The refused entry is not also in the trash.
    QStringList trashed;
    for (const QString& row : Trashed())
        trashed << row.section(QLatin1Char('|'), 0, 0);
    // Savings reaches the trash before Current, so the loop deletes from the bottom row up, and a
    // failure in the middle does not stop it.
    QCOMPARE(trashed, permanent == QLatin1String("True") ? QStringList() : (QStringList{"Savings", "Current"}));
    // Nothing was left open to be committed later.
    QVERIFY(h->app->DB->Commit());
    // The extra commit kept nothing that was pending: Pension is still there.
    QCOMPARE(Entries(), (QStringList{"Pension", "Shoes"}));
}

void TestCommandsDelete::aSingleFailureIsReported() {
    SetPrefs(QStringLiteral("False"), QStringLiteral("False"));
    RefuseDeleting(ids.at(0));
    // Selects only Current, the entry that the trigger refuses.
    w->UpdatePasswordList(0);
    ModalDriver driver;
    w->DeletePassword();
    // A single deletion that fails reports the database's own error text, unlike the generic
    // message used when several are deleted.
    QCOMPARE(driver.messages, QStringList{"Database error: 19\nkept"});
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"Current", "Pension", "Savings"}));
    QVERIFY(Trashed().isEmpty());
    // All three Bank entries remain in the database.
    QCOMPARE(Entries(QStringLiteral("WHERE CategoryID = ") + QString::number(bank)).size(), 3);
}

void TestCommandsDelete::aFailedRollbackStopsTheLoop_data() {
    QTest::addColumn<QString>("permanent");
    QTest::addColumn<QStringList>("trashed");
    // Savings, the bottom row, was deleted and committed before Pension's step failed, so only
    // Savings reaches the trash.
    QTest::newRow("to the trash") << "False" << QStringList{"Savings"};
    QTest::newRow("for good") << "True" << QStringList();
}

// A step that fails and cannot be undone stops the loop: the program says
// so and quits, and closing the database drops the half step, so neither it
// nor any later entry's deletion is ever committed.
void TestCommandsDelete::aFailedRollbackStopsTheLoop() {
    QFETCH(QString, permanent);
    QFETCH(QStringList, trashed);
    SetPrefs(QStringLiteral("False"), permanent);
    RefuseDeleting(ids.at(2));  // Pension, the middle row; the loop goes from the bottom up
    // Rollbacks now fail as well, so Pension's refused delete cannot be undone.
    h->RefuseRollbacks();
    for (int row = 0; row < 3; ++row)
        w->PasswordListBox->SetSelected(row, true);
    ModalDriver driver;
    w->DeletePassword();
    // The message carries the failed rollback's error (23, "not authorized"), not the trigger's
    // 19.
    QCOMPARE(driver.messages, QStringList{"Database error: 23\nnot authorized"});
    QVERIFY(h->app->IsQuitting());

    // A second connection reads the file itself, so it sees only what was committed before the
    // program quit.
    Database file;
    file.SetDatabaseFile(h->home.DatabasePath());
    QVERIFY(file.Connect());
    // Savings is gone in both data rows. Pension failed, and Current, reached after it, was never
    // deleted.
    QCOMPARE(Rows(file, QStringLiteral("SELECT Description FROM Passwords ORDER BY ID")),
             (QStringList{"Current", "Pension", "Shoes"}));
    QCOMPARE(Rows(file, QStringLiteral("SELECT Description FROM Deleted WHERE ID > 500 ORDER BY ID")), trashed);
}

void TestCommandsDelete::aFailedCommitChangesNothing_data() {
    // "category" deletes Bank. "one" deletes Current, selected by UpdatePasswordList(0). "two"
    // also selects Pension.
    QTest::addColumn<QString>("what");  // "category", "one" or "two" entries
    QTest::addColumn<QString>("permanent");
    QTest::addColumn<QString>("message");
    // The failed commit's error, shown as it stands for a single deletion.
    const QString refused = QStringLiteral("Database error: 19\nFOREIGN KEY constraint failed");
    QTest::newRow("category to the trash") << "category"
                                           << "False" << refused;
    QTest::newRow("category for good") << "category"
                                       << "True" << refused;
    QTest::newRow("one entry to the trash") << "one"
                                            << "False" << refused;
    QTest::newRow("one entry for good") << "one"
                                        << "True" << refused;
    // Two entries fall under the generic message used when several are deleted.
    QTest::newRow("two entries") << "two"
                                 << "False"
                                 << "There was an error/were errors during deletion.";
}

// The deletion is done but cannot be kept: it is reported and undone, and
// the lists still show every entry.
void TestCommandsDelete::aFailedCommitChangesNothing() {
    QFETCH(QString, what);
    QFETCH(QString, permanent);
    QFETCH(QString, message);
    SetPrefs(QStringLiteral("False"), permanent);
    // Commits that touch Passwords fail, so each delete step runs but cannot be kept.
    h->RefuseCommits("Passwords");
    w->UpdatePasswordList(0);
    if (what == QLatin1String("two"))
        w->PasswordListBox->SetSelected(1, true);
    ModalDriver driver;
    if (what == QLatin1String("category"))
        w->DeleteCategory();
    else
        w->DeletePassword();
    QCOMPARE(driver.messages, QStringList{message});
    QCOMPARE(Rows(*h->app->DB, QStringLiteral("SELECT Category FROM Categories ORDER BY ID")),
             (QStringList{"Bank", "Shopping"}));
    // The database, the trash and both lists all still show the state from before the deletion.
    QCOMPARE(Entries(), (QStringList{"Current", "Savings", "Pension", "Shoes"}));
    QVERIFY(Trashed().isEmpty());
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), (QStringList{"Bank", "Shopping"}));
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"Current", "Pension", "Savings"}));
    // Nothing was left open to be kept by a later commit.
    QVERIFY(h->app->DB->Commit());
    QCOMPARE(Entries(), (QStringList{"Current", "Savings", "Pension", "Shoes"}));
}

// A database from before the trash existed gets one when it is first needed.
void TestCommandsDelete::aMissingTrashIsMade() {
    SetPrefs(QStringLiteral("False"), QStringLiteral("False"));
    // Removes the trash table, as in a database that never had one.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DROP TABLE Deleted")));
    QVERIFY(h->app->DB->Commit());
    w->UpdatePasswordList(0);
    ModalDriver driver;
    w->DeletePassword();
    QVERIFY(driver.messages.isEmpty());
    // No ID filter is needed here: the new table holds only the entry just trashed.
    QCOMPARE(Rows(*h->app->DB, QStringLiteral("SELECT Description, CategoryID FROM Deleted")),
             QStringList{"Current|" + QString::number(bank)});
    // Current, the selected row, left Passwords once the new trash table held it.
    QCOMPARE(Entries(), (QStringList{"Savings", "Pension", "Shoes"}));
}

QTEST_MAIN(TestCommandsDelete)
#include "tst_commands_delete.moc"
