// Moving entries to another category: the target list, the refusals, the
// move itself in one transaction, and rows deleted meanwhile.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/WorkerThreads.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "editing/MoveToWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVariant>

// Opens the move dialog from the main window's move action. Each handler queued with Expect runs
// while the dialog is modal, and the driver's messages list holds the texts of the message boxes
// shown.
class TestEditingMove : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void openingNeedsTwoCategoriesAndASelection();
    void listsTheOtherCategories();
    void failedSortIsTold();
    void typeToSelect_data();
    void typeToSelect();
    void movesTheSelectedEntries();
    void refusedTargets_data();
    void refusedTargets();
    void allOrNothing_data();
    void allOrNothing();

private:
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    ModalDriver* driver = nullptr;
    // IDs of the three categories made in init; all three entries belong to work.
    qint64 work = 0, bank = 0, home = 0;
};

// Sorted, the category list reads Bank, Home, Work. Index 2 therefore selects Work, and its
// entries Alpha, Beta and Gamma fill the password list.
void TestEditingMove::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    driver = new ModalDriver;
    work = h->AddCategory(QStringLiteral("Work"));
    bank = h->AddCategory(QStringLiteral("Bank"));
    home = h->AddCategory(QStringLiteral("Home"));
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        h->AddEntry(work, QString::fromLatin1(name));
    w->UpdateCategoryList(2);  // Work
}

void TestEditingMove::cleanup() {
    // QVERIFY2 names the unexpected entries, joined by commas, in the failure message.
    QVERIFY2(driver->unexpected.isEmpty(), qPrintable(driver->unexpected.join(QLatin1Char(','))));
    delete driver;
    h.reset();
}

void TestEditingMove::openingNeedsTwoCategoriesAndASelection() {
    // With no row selected, the action refuses with a message but still returns true.
    w->UpdatePasswordList(-1);
    QVERIFY(w->_PasswordMove_Action());
    QCOMPARE(driver->messages, QStringList{"There are no selected passwords to move."});

    // Deleting every category but Work leaves nowhere to move to. messages.last() is checked
    // because the first refusal is still in the list.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Categories WHERE ID <> ?"), {work}));
    QVERIFY(h->app->DB->Commit());
    w->UpdateCategoryList(0);
    w->UpdatePasswordList(0);
    QVERIFY(w->_PasswordMove_Action());
    QCOMPARE(driver->messages.last(), QStringLiteral("There are no other categories to move the password to."));
}

void TestEditingMove::listsTheOtherCategories() {
    // A second "Work" is another category and stays in the list.
    const qint64 otherWork = h->AddCategory(QStringLiteral("Work"));
    MoveToWindow* dialog = MoveToWindow::Instance();
    QCOMPARE(MainWindowHarness::Names(dialog->Listbox1), (QStringList{"Bank", "Home", "Work"}));
    QCOMPARE(dialog->Listbox1->Cell(2, 1).toLongLong(), otherWork);
    QCOMPARE(dialog->Listbox1->ListIndex(), 0);
    QCOMPARE(dialog->Listbox1->Heading(0), QStringLiteral("Categories"));
    QCOMPARE(dialog->Listbox1->accessibleName(), QStringLiteral("Categories"));
    // Instance() opens the dialog without a modal loop, so it is deleted here.
    delete dialog;
}

// Without memory for the sort the user is told, and the list is not shown
// unsorted: it stays empty, so OK can only ask for a category.
void TestEditingMove::failedSortIsTold() {
    w->PasswordListBox->SetSelected(0, true);
    int rows = -1;
    int selected = 0;
    // Failing the sort pieces on any thread makes the dialog's list sort fail. The handler stops
    // the failing at once, so later steps are unaffected; the call after the action covers a
    // handler that never ran.
    WorkerThreads::FailPieces("sort run", 0, WorkerThreads::On::AnyThread);
    driver->Expect<MoveToWindow>([&](MoveToWindow* dialog) {
        WorkerThreads::StopFailing();
        rows = dialog->Listbox1->ListCount();
        selected = dialog->Listbox1->ListIndex();
        // OK on the empty list asks for a category, and Cancel then closes the dialog so the
        // action returns.
        dialog->btnOk->click();
        dialog->btnCancel->click();
    });
    QVERIFY(w->_PasswordMove_Action());
    WorkerThreads::StopFailing();
    QVERIFY(WorkerThreads::Failures() > 0);
    QCOMPARE(rows, 0);
    QCOMPARE(selected, -1);
    QCOMPARE(driver->messages, (QStringList{"There is not enough memory to show the list. It was left as it was.",
                                            "You need to select a category from the list."}));
    QCOMPARE(w->PasswordListBox->ListCount(), 3);
}

// The list starts on Bank, index 1, of 5 Star, Bank, Home. "h" jumps to Home, "5" jumps to 5 Star,
// "z" matches nothing and stays on Bank, and Down moves to Home.
void TestEditingMove::typeToSelect_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected");
    QTest::newRow("h") << int(Qt::Key_H) << 2;
    QTest::newRow("5") << int(Qt::Key_5) << 0;
    QTest::newRow("z") << int(Qt::Key_Z) << 1;
    QTest::newRow("down") << int(Qt::Key_Down) << 1;
}

void TestEditingMove::typeToSelect() {
    QFETCH(int, key);
    QFETCH(int, selected);
    h->AddCategory(QStringLiteral("5 Star"));
    MoveToWindow* dialog = MoveToWindow::Instance();
    QCOMPARE(MainWindowHarness::Names(dialog->Listbox1), (QStringList{"5 Star", "Bank", "Home"}));
    dialog->Listbox1->SetListIndex(1);
    QTest::keyClick(dialog->Listbox1, Qt::Key(key));
    QCOMPARE(dialog->Listbox1->ListIndex(), key == Qt::Key_Down ? 2 : selected);
    delete dialog;
}

void TestEditingMove::movesTheSelectedEntries() {
    // Rows 0 and 2 are Alpha and Gamma. In the dialog, Bank is row 0 and Home is row 1.
    w->PasswordListBox->SetSelected(0, true);
    w->PasswordListBox->SetSelected(2, true);
    driver->Expect<MoveToWindow>([&](MoveToWindow* dialog) {
        dialog->Listbox1->SetListIndex(1);  // Home
        dialog->btnOk->click();
    });
    QVERIFY(w->_PasswordMove_Action());
    QVERIFY(driver->messages.isEmpty());
    // The moved entries leave Work's list, and the remaining row is not selected.
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), QStringList{"Beta"});
    QCOMPARE(w->PasswordListBox->SelCount(), 0);
    w->UpdateCategoryList(1);  // Home
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"Alpha", "Gamma"}));
}

void TestEditingMove::refusedTargets_data() {
    QTest::addColumn<bool>("sameCategory");
    QTest::addColumn<QString>("message");
    QTest::newRow("none chosen") << false << "You need to select a category from the list.";
    QTest::newRow("the entries' own") << true << "You cannot move passwords to the same category.";
}

// The dialog stays open after either message, and nothing moves.
void TestEditingMove::refusedTargets() {
    QFETCH(bool, sameCategory);
    QFETCH(QString, message);
    w->PasswordListBox->SetSelected(0, true);
    // Read inside the handler right after OK, this shows whether a refusal left the dialog open.
    bool openAfterOk = false;
    driver->Expect<MoveToWindow>([&](MoveToWindow* dialog) {
        if (sameCategory) {
            // The list leaves the entries' own category out; OK still refuses it when it is there.
            dialog->Listbox1->AddRow({QStringLiteral("Work"), QString::number(work)});
            dialog->Listbox1->SetListIndex(dialog->Listbox1->ListCount() - 1);
        } else {
            dialog->Listbox1->SetListIndex(-1);
        }
        dialog->btnOk->click();
        openAfterOk = dialog->isVisible();
        dialog->btnCancel->click();
    });
    QVERIFY(w->_PasswordMove_Action());
    QCOMPARE(driver->messages, QStringList{message});
    QVERIFY(openAfterOk);
    QCOMPARE(w->PasswordListBox->ListCount(), 3);
    // Every entry still has work as its category ID, so nothing moved.
    QCOMPARE(h->Column(QStringLiteral("SELECT DISTINCT CategoryID FROM Passwords")),
             QStringList{QString::number(work)});
}

void TestEditingMove::allOrNothing_data() {
    QTest::addColumn<QString>("mishap");
    QTest::newRow("an entry deleted meanwhile") << "entry";
    QTest::newRow("the target deleted meanwhile") << "target";
    QTest::newRow("a failing write") << "write";
    QTest::newRow("a failing commit") << "commit";
}

// Alpha and Beta are selected and Bank is chosen. Each mishap is made and committed after the
// dialog is open, just before OK.
void TestEditingMove::allOrNothing() {
    QFETCH(QString, mishap);
    w->PasswordListBox->SetSelected(0, true);
    w->PasswordListBox->SetSelected(1, true);
    // Beta's ID, taken from column 1; the "entry" case deletes this row.
    const qint64 second = w->PasswordListBox->Cell(1, 1).toLongLong();
    bool openAfterOk = false;
    driver->Expect<MoveToWindow>([&](MoveToWindow* dialog) {
        dialog->Listbox1->SetListIndex(0);  // Bank
        if (mishap == QLatin1String("entry"))
            QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {second}));
        else if (mishap == QLatin1String("target"))
            QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Categories WHERE ID = ?"), {bank}));
        else if (mishap == QLatin1String("write"))
            h->RefuseWrites("Passwords");
        else
            h->RefuseCommits("Passwords");
        // The mishap is committed before OK, so the move finds it already in the database.
        QVERIFY(h->app->DB->Commit());
        dialog->btnOk->click();
        openAfterOk = dialog->isVisible();
        if (openAfterOk)
            dialog->btnCancel->click();
    });
    QVERIFY(w->_PasswordMove_Action());
    // Each mishap yields exactly one message.
    QCOMPARE(driver->messages.size(), 1);
    auto rs = h->app->DB->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM Passwords WHERE CategoryID = ?"), {work});
    // In the "entry" case Beta is deleted, leaving 2 in Work with Alpha not moved. Every other
    // case leaves all 3, so Alpha never moves without Beta.
    QCOMPARE(rs->IdxField(1).StringValue().toInt(), mishap == QLatin1String("entry") ? 2 : 3);
    // A failed write keeps the dialog open; a vanished row closes it with the lists refreshed.
    const bool failed = mishap == QLatin1String("write") || mishap == QLatin1String("commit");
    QCOMPARE(openAfterOk, failed);
    if (failed)
        QVERIFY(driver->messages.first().startsWith(QLatin1String("Database error: ")));
    else if (mishap == QLatin1String("entry"))
        QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"Alpha", "Gamma"}));
    else
        QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), (QStringList{"Home", "Work"}));
}

QTEST_MAIN(TestEditingMove)
#include "tst_editing_move.moc"
