// The trash window: its list and count, the table made when missing,
// restoring (into the entry's category or one "Unknown" category), deleting
// for good, failures that leave both tables as they were, and viewing.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/WorkerThreads.h"
#include "security/SecureCodeWindow.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "browse/DeletedViewWindow.h"
#include "browse/DeletedWindow.h"
#include "core/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The one message every failed restore in these tests must show, compared whole, so any extra or
// changed message fails the comparison.
const QString kRestoreFailed = QStringLiteral("There was an error/were errors during restoration.");
// A failed delete of several selected entries must end with this message. A single selected entry
// that fails reports a "Database error: " text instead.
const QString kDeleteFailed = QStringLiteral("There was an error/were errors during deletion.");

// Joins columns 0 and 1 of each row as "category | description", so one comparison checks both the
// order and the text. An empty list gives an empty QStringList.
QStringList Rows(const ListBox* list) {
    QStringList rows;
    for (int row = 0; row < list->ListCount(); ++row)
        rows << list->Cell(row, 0) + QStringLiteral(" | ") + list->Cell(row, 1);
    return rows;
}

// Only adds to the selection and never clears any row. On an empty list it does nothing.
void SelectAll(ListBox* list) {
    for (int row = 0; row < list->ListCount(); ++row)
        list->SetSelected(row, true);
}

}  // namespace

// init builds a new harness and modal driver before each slot and cleanup destroys them after it,
// so no database rows, dialogs or recorded messages carry over from one test to the next.
class TestBrowseTrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void countText_data();
    void countText();
    void openingMakesAMissingTrashTable();
    void listShowsCategoriesSorted();
    void failedSortShowsNoList();
    void restoreIntoItsCategoryOrOneUnknown();
    void restoreReloadsTheMainListsAtTheSameRows();
    void failedRestoreLeavesBothTablesAsTheyWere();
    void actionMessages_data();
    void actionMessages();
    void deleteForGoodAsks_data();
    void deleteForGoodAsks();
    void failedDeleteIsReported();
    void failedCommitChangesNothing();
    void failedRollbackStops_data();
    void failedRollbackStops();
    void viewShowsTheTrashedEntry();
    void escapeCloses();

private:
    // Deletes any existing trash window so that Instance builds a new one. A new window loads the
    // table as it is now, which the tests rely on when they change data and open the window again.
    DeletedWindow* Open();
    // Installs one trigger named refuse that aborts a write. It is committed at once, so it is in
    // force before the window opens.
    void Refuse(const QString& table, const QString& when);

    // The started main window and its database. It is reset last in cleanup, after the driver and
    // the trash window.
    std::unique_ptr<MainWindowHarness> h;
    // Answers modal dialogs from queued answers and handlers, and records the messages and
    // questions they showed.
    std::unique_ptr<ModalDriver> driver;
};

void TestBrowseTrash::init() {
    h = std::make_unique<MainWindowHarness>();
    h->Start();
    driver = std::make_unique<ModalDriver>();
}

// The trash window is a singleton that outlives a slot, so it must go before the harness. The
// default locale set by countText is put back so that later tests format numbers by the system
// locale.
void TestBrowseTrash::cleanup() {
    if (DeletedWindow::Exists())
        delete DeletedWindow::Instance();
    QLocale::setDefault(QLocale::system());
    driver.reset();
    h.reset();
}

DeletedWindow* TestBrowseTrash::Open() {
    if (DeletedWindow::Exists())
        delete DeletedWindow::Instance();
    return DeletedWindow::Instance();
}

// A trigger that refuses a write to a table when its condition holds.
void TestBrowseTrash::Refuse(const QString& table, const QString& when) {
    // Writing to Deleted arms the trigger on DELETE, which fails both deleting for good and the
    // removal after a restore. Any other table is armed on INSERT, which fails the restored copy.
    // For example, Refuse("Passwords", "NEW.Description = 'Bad'") aborts only the insert of Bad.
    const QString kind = table == QLatin1String("Deleted") ? QStringLiteral("DELETE") : QStringLiteral("INSERT");
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 WHEN %3 "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                       .arg(kind, table, when)));
    QVERIFY(h->app->DB->Commit());
}

// Each row gives a number of trashed entries and the expected count label. The singular "item" is
// used only for 1, and 1234 checks the group separator.
void TestBrowseTrash::countText_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("count");
    QTest::newRow("none") << 0 << "0 items";
    QTest::newRow("one") << 1 << "1 item";
    QTest::newRow("two") << 2 << "2 items";
    QTest::newRow("thousands") << 1234 << "1,234 items";
}

void TestBrowseTrash::countText() {
    QFETCH(int, rows);
    QFETCH(QString, count);
    // Under US English, 1234 is formatted as "1,234". cleanup restores the system default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Rows are inserted straight by SQL, all in category 1, so only the count and not the names is
    // checked.
    for (int i = 0; i < rows; ++i)
        QVERIFY(h->app->DB->SQLExecute(QStringLiteral("INSERT INTO Deleted (Description, CategoryID) VALUES (?, 1)"),
                                       {QStringLiteral("Entry %1").arg(i)}));
    QVERIFY(h->app->DB->Commit());

    DeletedWindow* trash = Open();

    QCOMPARE(trash->stInfo->text(), count);
    QCOMPARE(trash->Listbox1->ListCount(), rows);
    // Restore, View and Delete are enabled only when the list has rows, while Close stays enabled
    // even on an empty list.
    QCOMPARE(trash->btnRestore->isEnabled(), rows > 0);
    QCOMPARE(trash->btnView->isEnabled(), rows > 0);
    QCOMPARE(trash->btnDelete->isEnabled(), rows > 0);
    QVERIFY(trash->btnClose->isEnabled());
}

void TestBrowseTrash::openingMakesAMissingTrashTable() {
    // With the table dropped, opening must create it again without any message. count(*) can
    // return "0" only if Deleted exists again.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DROP TABLE Deleted")));
    QVERIFY(h->app->DB->Commit());

    DeletedWindow* trash = Open();

    QCOMPARE(trash->Listbox1->ListCount(), 0);
    QVERIFY(driver->messages.isEmpty());
    QCOMPARE(h->Column(QStringLiteral("SELECT count(*) FROM Deleted")), QStringList{"0"});
}

void TestBrowseTrash::listShowsCategoriesSorted() {
    const qint64 work = h->AddCategory(QStringLiteral("Work"));
    const qint64 bank = h->AddCategory(QStringLiteral("Bank"));
    const qint64 unnamed = h->AddCategory(QString());
    h->AddTrashed(work, QStringLiteral("VPN"));
    h->AddTrashed(bank, QStringLiteral("Savings"));
    // Category 999 is never created. It and the category with an empty name both show as
    // "Unknown".
    h->AddTrashed(999, QStringLiteral("Forum"));
    h->AddTrashed(unnamed, QStringLiteral("Nameless"));
    // Refreshes the main window's lists after categories were added straight through the harness.
    h->window->UpdateCategoryList(0);

    DeletedWindow* trash = Open();

    QCOMPARE(Rows(trash->Listbox1),
             QStringList({"Bank | Savings", "Unknown | Forum", "Unknown | Nameless", "Work | VPN"}));
    // Opening selects only the first row, which is the row that actions run on when the user has
    // chosen nothing else.
    QCOMPARE(trash->Listbox1->ListIndex(), 0);
    QCOMPARE(trash->Listbox1->SelCount(), 1);
}

// The list is shown whole and sorted or not at all, and the user is told.
void TestBrowseTrash::failedSortShowsNoList() {
    const qint64 work = h->AddCategory(QStringLiteral("Work"));
    h->AddTrashed(work, QStringLiteral("VPN"));
    h->AddTrashed(work, QStringLiteral("Mail"));
    // Makes the worker pieces named "sort run" fail on any thread while the window loads. Failing
    // stops right after opening, so only the load is hit. Failures() > 0 proves the message came
    // from an injected failure.
    WorkerThreads::FailPieces("sort run", 0, WorkerThreads::On::AnyThread);
    DeletedWindow* trash = Open();
    WorkerThreads::StopFailing();
    QVERIFY(WorkerThreads::Failures() > 0);
    QCOMPARE(driver->messages,
             QStringList{QStringLiteral("There is not enough memory to show the list. It was left as it was.")});
    QCOMPARE(trash->Listbox1->ListCount(), 0);
    QVERIFY(!trash->btnRestore->isEnabled());
}

void TestBrowseTrash::restoreIntoItsCategoryOrOneUnknown() {
    const qint64 home = h->AddCategory(QStringLiteral("Home"));
    const qint64 gone = h->AddCategory(QStringLiteral("Old"));
    MainWindowHarness::Entry full;
    full.description = QStringLiteral("Router");
    full.names = QStringList{QStringLiteral("Username"), QStringLiteral("Password")};
    full.values = QStringList{QStringLiteral("admin"), QStringLiteral("pw")};
    full.masks = QStringList{QStringLiteral("False"), QStringLiteral("True")};
    full.notes = QStringLiteral("In the hall");
    full.file = QStringLiteral("/tmp/router.txt");
    full.secureCode = QStringLiteral("77");
    full.cmd = QStringLiteral("\t<Username>\tENTER");
    h->AddTrashed(gone, full);
    h->AddTrashed(gone, QStringLiteral("Printer"));
    h->AddTrashed(home, QStringLiteral("Fridge"));
    h->AddTrashed(home, QStringLiteral("Not chosen"));
    // Deleting the category leaves Router and Printer as orphans, which the list shows under
    // "Unknown".
    h->DeleteCategory(gone);
    h->window->UpdateCategoryList(0);

    DeletedWindow* trash = Open();
    QCOMPARE(Rows(trash->Listbox1),
             QStringList({"Home | Fridge", "Home | Not chosen", "Unknown | Router", "Unknown | Printer"}));
    SelectAll(trash->Listbox1);
    // Row 1 ("Home | Not chosen") is taken out of the selection, so only three of the four entries
    // are restored.
    trash->Listbox1->SetSelected(1, false);
    trash->btnRestore->click();

    QVERIFY(driver->messages.isEmpty());
    QCOMPARE(Rows(trash->Listbox1), QStringList({"Home | Not chosen"}));
    QCOMPARE(trash->stInfo->text(), QStringLiteral("1 item"));
    // One "Unknown" category is created for both orphans and is given the next ID after Home.
    QCOMPARE(h->Column(QStringLiteral("SELECT Category FROM Categories ORDER BY ID")),
             QStringList({"Home", "Unknown"}));
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Deleted")), QStringList{"Not chosen"});
    const QString unknown = h->Column(QStringLiteral("SELECT ID FROM Categories WHERE Category = 'Unknown'")).value(0);
    QCOMPARE(h->Column(QStringLiteral("SELECT Description || '/' || CategoryID FROM Passwords ORDER BY Description")),
             QStringList({"Fridge/" + QString::number(home), "Printer/" + unknown, "Router/" + unknown}));
    // Each multi-value field holds its parts separated by newlines. Joining all the fields with
    // '|' checks that every part of the trashed entry came back unchanged.
    QCOMPARE(
        h->Column(QStringLiteral("SELECT FieldName || '|' || FieldValue || '|' || FieldMask || '|' || File || '|' "
                                 "|| Notes || '|' || Cmd || '|' || SecureCode FROM Passwords "
                                 "WHERE Description = 'Router'")),
        QStringList{"Username\nPassword|admin\npw|False\nTrue|/tmp/router.txt|In the hall|\t<Username>\tENTER|77"});
    // The main lists show the restored entries.
    QCOMPARE(MainWindowHarness::Names(h->window->CategoryListBox), QStringList({"Home", "Unknown"}));
    // Selecting "Unknown" in the main category list fills the password list with its entries.
    h->window->CategoryListBox->SetListIndex(1);
    QCOMPARE(MainWindowHarness::Names(h->window->PasswordListBox), QStringList({"Printer", "Router"}));

    // A later restore of an orphan joins the same "Unknown" category.
    h->AddTrashed(4242, QStringLiteral("Scanner"));
    // A new window is needed because the entry was added behind the open one's back.
    trash = Open();
    // "Home" sorts before "Unknown", so row 1 is Scanner, whose category 4242 does not exist.
    trash->Listbox1->SetListIndex(1);
    trash->btnRestore->click();
    // The existing "Unknown" category is reused rather than a second one being made.
    QCOMPARE(h->Column(QStringLiteral("SELECT count(*) FROM Categories WHERE Category = 'Unknown'")), QStringList{"1"});
}

// The main lists are filled again and select the same row positions, which
// need not be the same records: "Unknown" sorts in above the chosen row.
void TestBrowseTrash::restoreReloadsTheMainListsAtTheSameRows() {
    h->AddCategory(QStringLiteral("Alpha"));
    h->AddCategory(QStringLiteral("Beta"));
    const qint64 zulu = h->AddCategory(QStringLiteral("Zulu"));
    h->AddEntry(zulu, QStringLiteral("Zebra"));
    h->AddEntry(zulu, QStringLiteral("Zoo"));
    h->AddTrashed(999, QStringLiteral("Orphan"));
    // Row 2 is Zulu, and UpdatePasswordList(1) selects Zoo, the second entry.
    h->window->UpdateCategoryList(2);
    h->window->UpdatePasswordList(1);
    QCOMPARE(h->window->CategoryListBox->Cell(2, 0), QStringLiteral("Zulu"));

    DeletedWindow* trash = Open();
    // No row is chosen, so the default selection of row 0 restores Orphan.
    trash->btnRestore->click();

    QVERIFY(driver->messages.isEmpty());
    QCOMPARE(MainWindowHarness::Names(h->window->CategoryListBox), QStringList({"Alpha", "Beta", "Unknown", "Zulu"}));
    // Row 2 now holds "Unknown" instead of Zulu, so the password list shows Orphan. That list has
    // a single row, and row 0 is the one selected.
    QCOMPARE(MainWindowHarness::SelectedRows(h->window->CategoryListBox), QList<int>{2});
    QCOMPARE(MainWindowHarness::Names(h->window->PasswordListBox), QStringList{"Orphan"});
    QCOMPARE(MainWindowHarness::SelectedRows(h->window->PasswordListBox), QList<int>{0});
}

void TestBrowseTrash::failedRestoreLeavesBothTablesAsTheyWere() {
    const qint64 gone = h->AddCategory(QStringLiteral("Old"));
    h->AddTrashed(gone, QStringLiteral("Good"));
    h->AddTrashed(gone, QStringLiteral("Bad"));
    h->DeleteCategory(gone);
    // Only the insert of Bad into Passwords is refused. Good restores normally, which shows that
    // each entry succeeds or fails on its own.
    Refuse(QStringLiteral("Passwords"), QStringLiteral("NEW.Description = 'Bad'"));

    DeletedWindow* trash = Open();
    SelectAll(trash->Listbox1);
    trash->btnRestore->click();

    QCOMPARE(driver->messages, QStringList{kRestoreFailed});
    QCOMPARE(Rows(trash->Listbox1), QStringList({"Unknown | Bad"}));
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Deleted")), QStringList{"Bad"});
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Passwords")), QStringList{"Good"});
    // The category made for Good stays, because Good was restored into it.
    QCOMPARE(h->Column(QStringLiteral("SELECT Category FROM Categories")), QStringList{"Unknown"});

    // Alone, the refused entry leaves no "Unknown" category behind either.
    h->DeleteCategory(h->Column(QStringLiteral("SELECT ID FROM Categories")).value(0).toLongLong());
    trash = Open();
    trash->btnRestore->click();
    // The refused insert undoes the category it needed, so none is left.
    QCOMPARE(h->Column(QStringLiteral("SELECT count(*) FROM Categories")), QStringList{"0"});
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Deleted")), QStringList{"Bad"});
}

// Each button is tried on an empty list and on one row with nothing selected, and each case
// expects its own message.
void TestBrowseTrash::actionMessages_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QString>("message");
    QTest::newRow("restore, empty") << "btnRestore" << false << "There are no passwords to restore.";
    QTest::newRow("restore, none selected") << "btnRestore" << true << "You need to select a password to restore.";
    QTest::newRow("view, empty") << "btnView" << false << "There are no passwords to view.";
    QTest::newRow("view, none selected") << "btnView" << true << "You need to select a password to view.";
    QTest::newRow("delete, empty") << "btnDelete" << false << "There are no passwords to delete.";
    QTest::newRow("delete, none selected") << "btnDelete" << true << "You need to select a password to delete.";
}

void TestBrowseTrash::actionMessages() {
    QFETCH(QString, button);
    QFETCH(bool, rows);
    QFETCH(QString, message);
    if (rows)
        h->AddTrashed(h->AddCategory(QStringLiteral("Home")), QStringLiteral("Fridge"));
    DeletedWindow* trash = Open();
    // Index -1 clears the selection that opening sets on row 0.
    trash->Listbox1->SetListIndex(-1);

    auto* pushed = trash->findChild<QPushButton*>(button);
    pushed->setEnabled(true);  // as a shortcut or a script could push it
    pushed->click();

    QCOMPARE(driver->messages, QStringList{message});
    // A refused action leaves the list as it was.
    QCOMPARE(trash->Listbox1->ListCount(), rows ? 1 : 0);
}

// With several set, row 2 is added to the default row 0, so Fridge and Toaster go. The question
// names the entry only when a single one is selected.
void TestBrowseTrash::deleteForGoodAsks_data() {
    QTest::addColumn<bool>("several");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");
    const QString one = QStringLiteral("Are you sure you want to permanently delete the password \"Fridge\"?");
    const QString all = QStringLiteral("Are you sure you want to permanently delete the selected passwords?");
    QTest::newRow("one, yes") << false << true << one << QStringList{"Oven", "Toaster"};
    QTest::newRow("one, no") << false << false << one << QStringList{"Fridge", "Oven", "Toaster"};
    QTest::newRow("several, yes") << true << true << all << QStringList{"Oven"};
    QTest::newRow("several, no") << true << false << all << QStringList{"Fridge", "Oven", "Toaster"};
}

void TestBrowseTrash::deleteForGoodAsks() {
    QFETCH(bool, several);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    const qint64 home = h->AddCategory(QStringLiteral("Home"));
    for (const char* name : {"Fridge", "Oven", "Toaster"})
        h->AddTrashed(home, QString::fromLatin1(name));
    // Even with this preference set to "False", the question is still asked, as the expected
    // questions show.
    SupPrefs::PutPref(QStringLiteral("ConfirmDelete"), QStringLiteral("False"));
    DeletedWindow* trash = Open();
    if (several)
        trash->Listbox1->SetSelected(2, true);
    // This answers the confirmation question. A "no" leaves all three entries in place.
    driver->QueueAnswer(yes);

    trash->btnDelete->click();

    QCOMPARE(driver->questions, QStringList{question});
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Deleted ORDER BY Description")), left);
    // The list is reloaded to match the table after the delete.
    QCOMPARE(trash->Listbox1->ListCount(), left.size());
    QVERIFY(driver->messages.isEmpty());
}

void TestBrowseTrash::failedDeleteIsReported() {
    const qint64 home = h->AddCategory(QStringLiteral("Home"));
    for (const char* name : {"Fridge", "Oven", "Toaster"})
        h->AddTrashed(home, QString::fromLatin1(name));
    // Only deleting Oven is refused.
    Refuse(QStringLiteral("Deleted"), QStringLiteral("OLD.Description = 'Oven'"));
    DeletedWindow* trash = Open();
    // Oven alone is selected. Its failure is reported as a "Database error: " text, and nothing is
    // removed.
    trash->Listbox1->SetListIndex(1);
    driver->QueueAnswer(true);
    trash->btnDelete->click();
    QCOMPARE(driver->messages.size(), 1);
    QVERIFY(driver->messages.first().startsWith(QStringLiteral("Database error: ")));
    QCOMPARE(trash->Listbox1->ListCount(), 3);

    // With all rows selected, Fridge and Toaster go, Oven stays, and the batch message comes last.
    SelectAll(trash->Listbox1);
    driver->QueueAnswer(true);
    trash->btnDelete->click();
    QCOMPARE(driver->messages.last(), kDeleteFailed);
    QCOMPARE(Rows(trash->Listbox1), QStringList{"Home | Oven"});
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Deleted")), QStringList{"Oven"});
}

// Restoring and deleting for good are done but cannot be kept: both are
// reported and undone, and the trash keeps the entry.
void TestBrowseTrash::failedCommitChangesNothing() {
    const qint64 gone = h->AddCategory(QStringLiteral("Old"));
    h->AddTrashed(gone, QStringLiteral("Router"));
    h->DeleteCategory(gone);
    // The harness makes commits fail, so each action is carried out and then must be undone.
    h->RefuseCommits("Deleted");
    DeletedWindow* trash = Open();

    trash->btnRestore->click();
    QCOMPARE(driver->messages, QStringList{kRestoreFailed});
    driver->QueueAnswer(true);
    trash->btnDelete->click();
    QCOMPARE(driver->messages.size(), 2);
    // The second failure is reported with this exact database text, not with the batch message.
    QCOMPARE(driver->messages.last(), QStringLiteral("Database error: 19\nFOREIGN KEY constraint failed"));

    QCOMPARE(Rows(trash->Listbox1), QStringList{"Unknown | Router"});
    QVERIFY(h->app->DB->Commit());  // nothing was left open
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Deleted")), QStringList{"Router"});
    // The undone restore leaves neither a copy of Router nor its "Unknown" category.
    QCOMPARE(h->RowCount("Passwords"), 0);
    QCOMPARE(h->RowCount("Categories"), 0);
    QCOMPARE(MainWindowHarness::Names(h->window->CategoryListBox), QStringList());
}

// Restore reaches Last before Bad, so Last's restore is committed and survives. Deleting for good
// commits nothing that can be seen in Passwords.
void TestBrowseTrash::failedRollbackStops_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("restore") << "btnRestore" << QStringList{"Last"};
    QTest::newRow("delete for good") << "btnDelete" << QStringList();
}

// A step that fails and cannot be undone stops the loop: the program says
// so and quits, and closing the database drops the half step (a restored
// copy of "Bad" while it is still in the trash), so nothing after it is
// ever committed.
void TestBrowseTrash::failedRollbackStops() {
    QFETCH(QString, button);
    QFETCH(QStringList, restored);
    // Listed by category, so the loop, from the bottom up, meets Last, Bad, First.
    const QStringList names{"First", "Bad", "Last"};
    // Each entry gets its own category, "Home 0" to "Home 2", so the list order follows names.
    for (int i = 0; i < names.size(); ++i)
        h->AddTrashed(h->AddCategory(QStringLiteral("Home %1").arg(i)), names[i]);
    // Removing Bad from Deleted is refused, which fails both a delete of Bad and the last step of
    // restoring it.
    Refuse(QStringLiteral("Deleted"), QStringLiteral("OLD.Description = 'Bad'"));
    // Undoing the failed step also fails, so the program cannot recover from it.
    h->RefuseRollbacks();
    SupPrefs::PutPref(QStringLiteral("ConfirmDelete"), QStringLiteral("False"));
    DeletedWindow* trash = Open();
    SelectAll(trash->Listbox1);
    driver->QueueAnswer(true);

    trash->findChild<QPushButton*>(button)->click();

    QCOMPARE(driver->messages, QStringList{"Database error: 23\nnot authorized"});
    QVERIFY(h->app->IsQuitting());
    // A separate connection to the same file sees only what was committed before the program quit.
    Database file;
    file.SetDatabaseFile(h->home.DatabasePath());
    QVERIFY(file.Connect());
    // Collects field 1 of each row. A null record set gives an empty list.
    const auto column = [&file](const char* sql) {
        QStringList values;
        std::unique_ptr<RecordSet> rs = file.SQLSelect(QString::fromLatin1(sql));
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            values << rs->IdxField(1).StringValue();
        return values;
    };
    QCOMPARE(column("SELECT Description FROM Passwords"), restored);
    // First is never reached and Bad stays in the trash. Last is gone from Deleted in both cases.
    QCOMPARE(column("SELECT Description FROM Deleted ORDER BY Description"), (QStringList{"Bad", "First"}));
}

void TestBrowseTrash::viewShowsTheTrashedEntry() {
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Router");
    entry.names = QStringList{QStringLiteral("Password")};
    entry.values = QStringList{QStringLiteral("pw")};
    entry.masks = QStringList{QStringLiteral("True")};
    entry.secureCode = QStringLiteral("77");
    // Category 999 does not exist, and viewing does not depend on the category.
    h->AddTrashed(999, entry);
    DeletedWindow* trash = Open();
    bool asked = false;
    // The secure code prompt is queued first, because it comes before the view window.
    driver->QueueHandler(MainWindowHarness::AnswerSecureCode(QStringLiteral("77"), &asked));
    QStringList seen;
    // Any modal that is not the view window is closed, so a wrong dialog fails the comparisons
    // instead of blocking the test.
    driver->QueueHandler([&seen](QWidget* modal) {
        auto* view = qobject_cast<DeletedViewWindow*>(modal);
        if (!view) {
            modal->close();
            return;
        }
        seen << view->edDescription->text() << view->Listbox1->Cell(0, 1);
        view->btnCancel->click();
    });

    trash->btnView->click();

    QVERIFY(asked);
    // The masked value "pw" is shown as "**", and viewing leaves the entry in the trash.
    QCOMPARE(seen, QStringList({"Router", "**"}));
    QCOMPARE(trash->Listbox1->ListCount(), 1);
    QVERIFY(driver->unexpected.isEmpty());
}

void TestBrowseTrash::escapeCloses() {
    h->AddTrashed(h->AddCategory(QStringLiteral("Home")), QStringLiteral("Fridge"));
    bool closed = false;
    // If Escape does not hide the dialog, closing it by hand keeps ShowModal from blocking the
    // test forever.
    driver->QueueHandler([&closed](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        closed = !modal->isVisible();
        if (!closed)
            modal->close();
    });
    // ShowModal returns only after the queued handler has dealt with the window.
    DeletedWindow::Instance()->ShowModal();
    QVERIFY(closed);
    QVERIFY(driver->unexpected.isEmpty());
}

// Creates the application object and runs every private slot, with init and cleanup around each
// one.
QTEST_MAIN(TestBrowseTrash)
#include "tst_browse_trash.moc"
