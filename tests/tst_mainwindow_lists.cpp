// The main lists: filling, the selection rule, the entry list following the
// category list, type-to-select and other keys, double-clicks, row pictures
// and row colours.

#include "controls/SplitBar.h"
#include "controls/Splitview.h"
#include "core/App.h"
#include "core/ListFailure.h"
#include "data/SecureCode.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/ThreadCount.h"
#include "platform/WorkerThreads.h"
#include "support/CommandEffects.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/Toolbar1.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;
using On = WorkerThreads::On;

// Tests the main window's category list and the entry list that follows it. Before each test, init
// starts a program in a throw-away home and adds five categories in a scrambled order, plus three
// entries under banking. Each test then drives the lists through UpdateCategoryList,
// UpdatePasswordList, the key handler or simulated keys and mouse clicks. It checks the row names,
// the selection, the current row, the heading and the toolbar state. Failure tests switch on
// failing worker pieces, let a ModalDriver collect the message the user gets, and always switch
// failing off again before checking. The metatype declaration lets WorkerThreads::On be a QTest
// data column.
Q_DECLARE_METATYPE(WorkerThreads::On)

class TestMainWindowLists : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before, and cleanup after, every test function and every data row, so each
    // row starts from a fresh home with the same rows.
    void init();
    void cleanup();

    void categorySelectionRule_data();
    void categorySelectionRule();
    void entriesFollowTheCategory();
    void entryListSortsAndSelects();
    void entrySelectionKeepsOneRow();
    void orphanEntriesAreNotListed();
    void randomEntriesListAsRead();
    void rowPictures();
    void typeToSelect_data();
    void typeToSelect();
    void keysOnAnEmptyList();
    void f6ReachesTheSplitBar_data();
    void f6ReachesTheSplitBar();
    void keysSelectAnEntry_data();
    void keysSelectAnEntry();
    void rangeAfterTypeToSelect();
    void doubleClick_data();
    void doubleClick();
    void doubleClickWithoutACurrentRowDoesNothing();
    void rowColours();
    void escapeSQLData_data();
    void escapeSQLData();
    void failedListingLeavesTheListAsItWas_data();
    void failedListingLeavesTheListAsItWas();
    void failedListingAfterARefresh_data();
    void failedListingAfterARefresh();

private:
    // Returns the new category's ID, or -1 on the first failed insert or a failed commit; it also
    // lowers the thread threshold that cleanup puts back.
    qint64 AddLargeCategory();

    // Held by pointer so cleanup can destroy the harness, and with it the window and the App,
    // before the next init builds a new one.
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    // ID of the banking category as inserted, needed where a test compares the hidden ID column or
    // writes SQL against that row.
    qint64 banking = 0;
};

void TestMainWindowLists::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    // Added out of order: the lists sort them.
    for (const char* name : {"Work", "banking", "Zoo", "7 Days", "Alpha"}) {
        const qint64 id = h->AddCategory(QString::fromLatin1(name));
        // name is a const char*, so the text is compared with qstrcmp; == would compare pointers.
        if (qstrcmp(name, "banking") == 0)
            banking = id;
    }
    // Only banking gets entries, so every other category, Zoo at row 4 among them, lists nothing.
    for (const char* name : {"Savings", "current", "Loan"})
        h->AddEntry(banking, QString::fromLatin1(name));
}

void TestMainWindowLists::cleanup() {
    // WorkerThreads and ThreadCount settings are reached through static calls and outlive the
    // harness, so they are reset here even when a test stopped early on a failed check.
    WorkerThreads::StopFailing();
    ThreadCount::SetLeastForTests(0);
    h.reset();
}

// With five categories, valid rows are 0 to 4: -1 means no selection, any other index outside that
// range falls back to row 0, and an index inside it is kept.
void TestMainWindowLists::categorySelectionRule_data() {
    QTest::addColumn<int>("selectIndex");
    QTest::addColumn<int>("selected");  // -1: none
    QTest::newRow("-1 selects none") << -1 << -1;
    QTest::newRow("below -1 selects the first") << -5 << 0;
    QTest::newRow("past the end selects the first") << 5 << 0;
    QTest::newRow("in range") << 2 << 2;
    QTest::newRow("last") << 4 << 4;
}

void TestMainWindowLists::categorySelectionRule() {
    QFETCH(int, selectIndex);
    QFETCH(int, selected);
    w->UpdateCategoryList(selectIndex);
    // The order is case-insensitive with digits first, so lowercase "banking" sits between Alpha
    // and Work instead of after Zoo.
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), (QStringList{"7 Days", "Alpha", "banking", "Work", "Zoo"}));
    QCOMPARE(w->CategoryListBox->ListIndex(), selected);
    QCOMPARE(w->CategoryListBox->SelCount(), selected < 0 ? 0 : 1);
    // The hidden column holds the ID, out of the view's columns.
    QCOMPARE(w->CategoryListBox->Cell(2, 1), QString::number(banking));
    QCOMPARE(w->CategoryListBox->model()->columnCount(), 1);
}

void TestMainWindowLists::entriesFollowTheCategory() {
    w->UpdateCategoryList(2);  // banking
    // Filling the categories with row 2 selected fills the entry list for banking as well and
    // names it in the heading.
    QCOMPARE(w->PasswordListBox->Heading(0), QStringLiteral("Passwords - banking"));
    // "current" comes first because the sort ignores case.
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"current", "Loan", "Savings"}));
    QCOMPARE(w->PasswordListBox->SelCount(), 0);

    // A user's choice of another category refills the list with nothing selected.
    w->UpdatePasswordList(1);
    // Loan was selected just before, so this also shows that a change of category drops the entry
    // selection; Zoo has no entries, leaving Edit disabled.
    w->CategoryListBox->SetListIndex(4);
    QCOMPARE(w->PasswordListBox->Heading(0), QStringLiteral("Passwords - Zoo"));
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
    QVERIFY(!w->Toolbar11->btnEdit->isEnabled());

    w->CategoryListBox->SetListIndex(2);
    QCOMPARE(w->PasswordListBox->ListCount(), 3);
    // Clearing the category selection empties the entries and the heading loses its category name.
    w->CategoryListBox->clearSelection();
    QCOMPARE(w->PasswordListBox->Heading(0), QStringLiteral("Passwords"));
    QCOMPARE(w->PasswordListBox->ListCount(), 0);

    // Refilling the categories with no selection empties the entries too.
    w->CategoryListBox->SetListIndex(2);
    w->UpdateCategoryList(-1);
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
    QCOMPARE(w->PasswordListBox->Heading(0), QStringLiteral("Passwords"));
}

void TestMainWindowLists::entryListSortsAndSelects() {
    w->UpdateCategoryList(2);
    // The entry list keeps the same rule as the categories: -1 selects nothing, -7 falls back to
    // row 0, and 3 is past the last of three rows, so row 0 too.
    w->UpdatePasswordList(-1);
    QCOMPARE(w->PasswordListBox->SelCount(), 0);
    w->UpdatePasswordList(2);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{2});
    QCOMPARE(w->PasswordListBox->Cell(2, 0), QStringLiteral("Savings"));
    w->UpdatePasswordList(-7);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{0});
    w->UpdatePasswordList(3);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{0});
}

void TestMainWindowLists::entrySelectionKeepsOneRow() {
    w->UpdateCategoryList(2);
    // Two rows are selected by hand first, so the check below shows that an update leaves exactly
    // one.
    w->PasswordListBox->SetSelected(0, true);
    w->PasswordListBox->SetSelected(2, true);
    QCOMPARE(w->PasswordListBox->SelCount(), 2);
    w->UpdatePasswordList(1);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{1});
}

void TestMainWindowLists::orphanEntriesAreNotListed() {
    const qint64 gone = h->AddCategory(QStringLiteral("Gone"));
    h->AddEntry(gone, QStringLiteral("Orphan"));
    // Only the category row is deleted, so the Orphan entry stays in Passwords with a CategoryID
    // that no category has; no category's listing may show it.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Categories WHERE ID = ?"), {gone}));
    QVERIFY(h->app->DB->Commit());
    w->UpdateCategoryList(0);
    for (int row = 0; row < w->CategoryListBox->ListCount(); ++row) {
        w->CategoryListBox->SetListIndex(row);
        QVERIFY(!MainWindowHarness::Names(w->PasswordListBox).contains(QStringLiteral("Orphan")));
    }
}

// Many random entries: the list shows each entry's description, ID and
// picture exactly as the entry reads through a record set, in the order a
// stable sort comparing every pair with the collator gives. Descriptions
// share long beginnings, differ in case only, repeat, and go beyond ASCII.
void TestMainWindowLists::randomEntriesListAsRead() {
    const qint64 many = h->AddCategory(QStringLiteral("Many"));
    const QStringList pieces = {u"Mail"_s,    u"mail"_s, u"MAIL "_s, u"Bank account "_s,
                                u"Zürich "_s, u"ß"_s,    u"SS"_s,    u"東京"_s,
                                u"😀"_s,       u"10"_s,   u"9"_s,     u" "_s,
                                u"é"_s,       u"E"_s};
    // A fixed seed makes the 400 entries the same on every run, so a failing row can be
    // reproduced.
    QRandomGenerator random(12);
    for (int i = 0; i < 400; ++i) {
        MainWindowHarness::Entry entry;
        // bounded(1, 6) excludes 6, so each description joins one to five pieces.
        for (int j = random.bounded(1, 6); j > 0; --j)
            entry.description += pieces.at(random.bounded(int(pieces.size())));
        // Which of these codes counts as present is decided by SecureCode::Present below, the same
        // call the expectation uses.
        entry.secureCode = QStringList{u""_s, u"  "_s, u"12"_s}.at(random.bounded(3));
        h->AddEntry(many, entry);
    }
    struct Row {
        QString description;
        QString id;
        bool secured;
    };
    QList<Row> expected;
    // ORDER BY ID gives stable_sort a fixed starting order, so entries whose descriptions compare
    // equal are expected in ID order.
    auto read = h->app->DB->SQLSelect(
        u"SELECT Description, ID, SecureCode FROM Passwords WHERE CategoryID = ? ORDER BY ID"_s, {many});
    QVERIFY(read);
    for (; !read->IsEOF(); read->MoveNext())
        expected.append({read->IdxField(1).StringValue(), read->IdxField(2).StringValue(),
                         SecureCode::Present(read->IdxField(3).StringValue())});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode compares runs of digits as numbers, so "9" sorts before "10" instead of after
    // it.
    collator.setNumericMode(true);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const Row& a, const Row& b) { return collator.compare(a.description, b.description) < 0; });

    w->UpdateCategoryList(0);
    // The row of Many is looked up by name because the sort decides where it lands.
    w->CategoryListBox->SetListIndex(MainWindowHarness::Names(w->CategoryListBox).indexOf(u"Many"_s));
    ListBox* list = w->PasswordListBox;
    QCOMPARE(list->ListCount(), expected.size());
    for (int row = 0; row < list->ListCount(); ++row) {
        QCOMPARE(list->Cell(row, 0), expected.at(row).description);
        QCOMPARE(list->Cell(row, 1), expected.at(row).id);
        const QPixmap picture = expected.at(row).secured ? padlock_16() : document_16();
        // Pixmaps are compared as images, that is pixel by pixel.
        QCOMPARE(list->RowPicture(row).toImage(), picture.toImage());
    }
}

void TestMainWindowLists::rowPictures() {
    MainWindowHarness::Entry locked;
    locked.description = QStringLiteral("Locked");
    locked.secureCode = QStringLiteral("1234");
    h->AddEntry(banking, locked);
    w->UpdateCategoryList(2);
    // "Locked" sorts after "Loan" (c after a) and before "Savings", so it takes row 2.
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"current", "Loan", "Locked", "Savings"}));
    // Without this check, two null pictures would compare equal and the padlock comparison could
    // pass with no picture loaded.
    QVERIFY(!padlock_16().isNull());
    QCOMPARE(w->PasswordListBox->RowPicture(2).toImage(), padlock_16().toImage());
    QCOMPARE(w->PasswordListBox->RowPicture(1).toImage(), document_16().toImage());
    QCOMPARE(w->CategoryListBox->RowPicture(0).toImage(), folder_16().toImage());
}

// Each row starts with Work (row 3) current in the categories and Loan (row 1) selected in the
// entries; no category begins with S, C or Q, so those keys leave row 3.
void TestMainWindowLists::typeToSelect_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expectedRow");       // category list: 7 Days, Alpha, banking, Work, Zoo
    QTest::addColumn<int>("expectedEntryRow");  // entry list: current, Loan, Savings; Loan selected before
    QTest::newRow("b finds banking") << int(Qt::Key_B) << 0 << 2 << 1;
    QTest::newRow("shifted B too") << int(Qt::Key_B) << int(Qt::ShiftModifier) << 2 << 1;
    QTest::newRow("digit") << int(Qt::Key_7) << 0 << 0 << 1;
    QTest::newRow("z takes part") << int(Qt::Key_Z) << 0 << 4 << 1;
    // No category begins with Q, so the current row stays on Work.
    QTest::newRow("no match keeps the row") << int(Qt::Key_Q) << 0 << 3 << 1;
    QTest::newRow("s finds Savings") << int(Qt::Key_S) << 0 << 3 << 2;
    QTest::newRow("C finds current") << int(Qt::Key_C) << int(Qt::ShiftModifier) << 3 << 0;
    QTest::newRow("Ctrl+B acts as B") << int(Qt::Key_B) << int(Qt::ControlModifier) << 2 << 1;
    // Down moves from Work at row 3 to Zoo at row 4, and Home goes to row 0.
    QTest::newRow("arrow moves as usual") << int(Qt::Key_Down) << 0 << 4 << 1;
    QTest::newRow("Home moves as usual") << int(Qt::Key_Home) << 0 << 0 << 1;
    QTest::newRow("Space selects the current row") << int(Qt::Key_Space) << 0 << 3 << 1;
    QTest::newRow("Return goes on to the window") << int(Qt::Key_Return) << 0 << 3 << 1;
    QTest::newRow("Delete goes on to the window") << int(Qt::Key_Delete) << 0 << 3 << 1;
    QTest::newRow("a sign goes on to the window") << int(Qt::Key_Minus) << 0 << 3 << 1;
}

void TestMainWindowLists::typeToSelect() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expectedRow);
    QFETCH(int, expectedEntryRow);
    w->UpdateCategoryList(3);  // Work
    // The window must be active for the simulated key to reach the focused list.
    QVERIFY(h->Activate());
    w->CategoryListBox->setFocus();
    QTest::keyClick(w->CategoryListBox, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w->CategoryListBox->ListIndex(), expectedRow);
    // None of these keys may hide the window.
    QVERIFY(w->isVisible());

    // The entry list answers the same way: a letter or a digit is handled,
    // a navigation key left to the list, any other key to the window.
    w->UpdateCategoryList(2);
    w->UpdatePasswordList(1);
    // The event is built by hand so the handler's return value and the event's accepted flag can
    // be read. Codes below 0x100 (letters, digits, Space, Minus) carry that Latin-1 character as
    // text; Qt::Key_B is 0x42, so the text is "B" even without Shift. Down, Home, Return and
    // Delete carry none.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                    key < 0x100 ? QString(QChar(key)) : QString());
    const bool navigation = key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_Space;
    const bool toWindow = key == Qt::Key_Return || key == Qt::Key_Delete || key == Qt::Key_Minus;
    // true means the key was used for type-to-select; navigation keys and keys meant for the
    // window both return false.
    QCOMPARE(w->PasswordListBox_KeyDown(&press), !navigation && !toWindow);
    // A new QKeyEvent starts accepted, so only the keys passed on to the window are expected to
    // come back ignored.
    QCOMPARE(press.isAccepted(), !toWindow);
    QCOMPARE(w->PasswordListBox->ListIndex(), expectedEntryRow);
}

void TestMainWindowLists::keysOnAnEmptyList() {
    w->UpdateCategoryList(4);  // Zoo: no entries
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    // With no rows, a letter has nothing to select and is not claimed.
    QVERIFY(!w->PasswordListBox_KeyDown(&letter));
    QKeyEvent hide(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier);
    // Ctrl+M is not claimed by the list either, yet afterwards the window is hidden and the App's
    // WasClosed flag is set.
    QVERIFY(!w->PasswordListBox_KeyDown(&hide));
    QVERIFY(!w->isVisible());
    QVERIFY(h->app->WasClosed);
}

void TestMainWindowLists::f6ReachesTheSplitBar_data() {
    QTest::addColumn<bool>("entries");  // the entry list, else the category list
    QTest::addColumn<bool>("rows");
    QTest::newRow("categories") << false << true;
    QTest::newRow("no categories") << false << false;
    QTest::newRow("entries") << true << true;
    QTest::newRow("no entries") << true << false;
}

// F6 in either list, with rows or without, gives the bar between them the
// keyboard and changes nothing in the list; F6 on the bar goes on to the
// entry list.
void TestMainWindowLists::f6ReachesTheSplitBar() {
    QFETCH(bool, entries);
    QFETCH(bool, rows);
    // Zoo has no entries, so an empty entry list comes from choosing it; for an empty category
    // list, its rows are deleted outright.
    w->UpdateCategoryList(rows ? 2 : 4);  // banking, or Zoo: no entries
    if (!entries && !rows)
        w->CategoryListBox->DeleteAllRows();
    ListBox* list = entries ? w->PasswordListBox : w->CategoryListBox;
    if (entries && rows)
        w->UpdatePasswordList(1);
    // Guards the set-up, so a passing F6 check really covers the empty or filled case named by the
    // row.
    QCOMPARE(list->ListCount() > 0, rows);
    const QStringList names = MainWindowHarness::Names(list);
    const QList<int> selected = MainWindowHarness::SelectedRows(list);
    QVERIFY(h->Activate());
    list->setFocus();
    QCOMPARE(QApplication::focusWidget(), list);

    QTest::keyClick(list, Qt::Key_F6);
    // The split view must have exactly one bar, so first() is the one between the two lists.
    QCOMPARE(w->Splitview1->Bars().size(), 1);
    QCOMPARE(QApplication::focusWidget(), w->Splitview1->Bars().first());
    QCOMPARE(MainWindowHarness::Names(list), names);
    QCOMPARE(MainWindowHarness::SelectedRows(list), selected);
    // F6 on the bar always goes on to the entry list, also when the first F6 came from that list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), w->PasswordListBox);
}

void TestMainWindowLists::keysSelectAnEntry_data() {
    QTest::addColumn<bool>("single");  // a category of one entry, else banking
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");  // banking: current, Loan, Savings
    // Expected rows in banking's three rows (current, Loan, Savings); PgDown reaches the last row,
    // Space stays on row 0.
    const std::pair<const char*, int> keys[] = {{"Down", 1}, {"Up", 0},     {"Home", 0},
                                                {"End", 2},  {"PgDown", 2}, {"Space", 0}};
    for (const auto& [key, row] : keys) {
        QTest::addRow("%s", key) << false << QString::fromLatin1(key) << row;
        // In a category with one entry, every key must select its only row.
        QTest::addRow("one entry, %s", key) << true << QString::fromLatin1(key) << 0;
    }
}

// Just after the user chose a category nothing is selected; the keys then
// select, so Edit and the entry menu work at once.
void TestMainWindowLists::keysSelectAnEntry() {
    QFETCH(bool, single);
    QFETCH(QString, key);
    QFETCH(int, row);
    if (single)
        h->AddEntry(h->AddCategory(QStringLiteral("Solo")), QStringLiteral("Only"));
    w->UpdateCategoryList(0);
    QVERIFY(h->Activate());
    w->CategoryListBox->setFocus();
    // Type-to-select makes the choice the way a user would, not through code, which is what leaves
    // the entries with nothing selected.
    QTest::keyClick(w->CategoryListBox, single ? Qt::Key_S : Qt::Key_B);  // the user's choice
    QCOMPARE(w->PasswordListBox->Heading(0),
             single ? QStringLiteral("Passwords - Solo") : QStringLiteral("Passwords - banking"));
    QCOMPARE(w->PasswordListBox->SelCount(), 0);
    QVERIFY(!w->Toolbar11->btnEdit->isEnabled());
    // Tab moves from the category list to the bar, and the second Tab moves on to the entry list.
    QTest::keyClick(w->CategoryListBox, Qt::Key_Tab);  // to the bar between the lists
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->PasswordListBox);

    // fromString parses key names such as "PgDown", and [0] takes the first key and modifier pair
    // of the sequence.
    const QKeyCombination pressed = QKeySequence::fromString(key)[0];
    QTest::keyClick(w->PasswordListBox, pressed.key(), pressed.keyboardModifiers());
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{row});
    QVERIFY(w->Toolbar11->btnEdit->isEnabled());
}

// The issue a user met: a range after type-to-select started where the last
// plain arrow had left it, and Delete offered entries never chosen.
void TestMainWindowLists::rangeAfterTypeToSelect() {
    w->UpdateCategoryList(2);  // banking: current, Loan, Savings
    // Trace: row 0 (current) is selected, Down moves to Loan, S jumps to Savings alone; Shift+Up
    // must then span Loan and Savings, anchored at Savings and not at Loan where Down stopped.
    w->UpdatePasswordList(0);
    QVERIFY(h->Activate());
    w->PasswordListBox->setFocus();
    QTest::keyClick(w->PasswordListBox, Qt::Key_Down);
    QTest::keyClick(w->PasswordListBox, Qt::Key_S);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{2});
    QTest::keyClick(w->PasswordListBox, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), (QList<int>{1, 2}));
    // C jumps to current at row 0, so Shift+Down spans rows 0 and 1.
    QTest::keyClick(w->PasswordListBox, Qt::Key_C);
    QTest::keyClick(w->PasswordListBox, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), (QList<int>{0, 1}));
}

void TestMainWindowLists::doubleClick_data() {
    QTest::addColumn<QString>("doubleClickEdit");
    QTest::addColumn<QStringList>("effects");
    const QStringList edits{"PasswordWindow \"Loan\""};
    const QStringList launches{"LaunchWindow"};
    // A DoubleClickEdit of "True" in any case opens the entry's window; any other value, empty
    // included, is expected to launch instead.
    QTest::newRow("True edits") << "True" << edits;
    QTest::newRow("any case edits") << "true" << edits;
    QTest::newRow("False launches") << "False" << launches;
    QTest::newRow("missing launches") << "" << launches;
}

void TestMainWindowLists::doubleClick() {
    QFETCH(QString, doubleClickEdit);
    QFETCH(QStringList, effects);
    SupPrefs::PutPref(QStringLiteral("DoubleClickEdit"), doubleClickEdit);
    Desktop::Recorder desktop;
    // The recorder collects desktop calls such as launches, so CommandEffects can report them
    // instead of the desktop running them.
    Desktop::SetRecorder(&desktop);
    w->UpdateCategoryList(2);
    w->UpdatePasswordList(-1);
    // Rows have to be laid out and shown before RowRect gives a point the mouse can hit.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    ModalDriver driver;
    {
        CommandEffects seen(driver, w, &desktop, 1);
        // Row 1 of banking's entries is Loan, the name in the expected effect.
        const QRect rowRect = w->PasswordListBox->RowRect(1);
        QTest::mouseDClick(w->PasswordListBox->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect.center());
        QCOMPARE(seen.Seen(), effects);
    }
    CommandEffects seen(driver, w, &desktop, 1);
    const QRect categoryRect = w->CategoryListBox->RowRect(2);
    // A double-click on a category opens its window whatever the preference says.
    QTest::mouseDClick(w->CategoryListBox->viewport(), Qt::LeftButton, Qt::NoModifier, categoryRect.center());
    QCOMPARE(seen.Seen(), QStringList{"CategoryWindow \"banking\""});
}

void TestMainWindowLists::doubleClickWithoutACurrentRowDoesNothing() {
    // With -1 no category is current, so the entry list is empty too and neither handler has a row
    // to act on.
    w->UpdateCategoryList(-1);
    ModalDriver driver;
    CommandEffects seen(driver, w);
    w->CategoryListBox_DoubleClick();
    w->PasswordListBox_DoubleClick();
    QCOMPARE(seen.Seen(), QStringList());
}

void TestMainWindowLists::rowColours() {
    // The background depends only on row parity: rows 0 and 4 get theme colour 56, row 1 gets 57,
    // with no rows listed.
    QCOMPARE(w->PasswordListBox_RowBackground(0), Globals::GetThemeColor(56));
    QCOMPARE(w->PasswordListBox_RowBackground(1), Globals::GetThemeColor(57));
    QCOMPARE(w->PasswordListBox_RowBackground(4), Globals::GetThemeColor(56));

    // Painted: unselected rows alternate between the two brushes.
    w->UpdateCategoryList(2);
    w->UpdatePasswordList(-1);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Focus goes to the other list and the current index is cleared, so no selection or focus
    // colour covers the row backgrounds in the grab.
    w->CategoryListBox->setFocus();
    w->PasswordListBox->setCurrentIndex(QModelIndex());  // no focus mark over the colours
    const QImage shot = w->PasswordListBox->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QRect rect = w->PasswordListBox->RowRect(row);
        // The pixel is read two pixels in from the row's right edge, at its vertical middle.
        const QColor painted = shot.pixelColor(rect.right() - 2, rect.center().y());
        QCOMPARE(painted.rgb(), Globals::GetThemeColor(row % 2 == 0 ? 56 : 57).rgb());
        // Every entry row is drawn 22 pixels high.
        QCOMPARE(rect.height(), 22);
    }
}

void TestMainWindowLists::escapeSQLData_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    // Each single quote is doubled and nothing else changes, so two quotes become four.
    QTest::newRow("one quote") << "O'Brien"
                               << "O''Brien";
    QTest::newRow("no quote") << "plain"
                              << "plain";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only quotes") << "''"
                                 << "''''";
}

void TestMainWindowLists::escapeSQLData() {
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(MainWindow::EscapeSQLData(text), escaped);
}

void TestMainWindowLists::failedListingLeavesTheListAsItWas_data() {
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<On>("thread");
    // The message differs with the failing piece: a failing read is told as a database error, a
    // failing join or sort part as missing memory.
    QTest::addColumn<bool>("readFails");  // told as a database error, else as no memory for the list
    QTest::addColumn<bool>("clicked");    // the category chosen with the mouse, else in code
    QTest::newRow("the listing's own part") << QByteArray("read") << On::CallingThread << true << false;
    QTest::newRow("joining the parts") << QByteArray("join") << On::AnyThread << true << false;
    QTest::newRow("a run of the sort") << QByteArray("sort run") << On::AnyThread << false << false;
    QTest::newRow("a part of the sort") << QByteArray("sort part") << On::AnyThread << false << false;
    QTest::newRow("a part of the sort, clicked") << QByteArray("sort part") << On::AnyThread << false << true;
}

// A category whose listing or sort finds no memory, on whichever thread:
// the user is told, and the entry list keeps the rows, heading and
// selection it had. Chosen again when there is memory, it is listed whole.
void TestMainWindowLists::failedListingLeavesTheListAsItWas() {
    QFETCH(QByteArray, what);
    QFETCH(On, thread);
    QFETCH(bool, readFails);
    QFETCH(bool, clicked);
    // Large sorts between banking and Work, so it is category row 3 from here on.
    QVERIFY(AddLargeCategory() > 0);
    w->UpdateCategoryList(2);  // banking
    // Loan is selected, so the check below shows that a failed listing keeps the old selection.
    w->UpdatePasswordList(1);
    const QStringList names{u"current"_s, u"Loan"_s, u"Savings"_s};
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), names);

    // A mouse click needs a shown window; SetListIndex does not.
    if (clicked)
        QVERIFY(QTest::qWaitForWindowExposed(w));
    ModalDriver driver;
    // From here, worker pieces named by what fail on the given thread, until StopFailing.
    WorkerThreads::FailPieces(what.constData(), 0, thread);
    if (clicked)
        QTest::mouseClick(w->CategoryListBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w->CategoryListBox->RowRect(3).center());
    else
        w->CategoryListBox->SetListIndex(3);  // Large
    // Failing is stopped at once, so the second choice of Large below can succeed.
    WorkerThreads::StopFailing();
    // Proves the failure path was really taken and not just a normal listing.
    QVERIFY(WorkerThreads::Failures() > 0);
    const QString told = readFails ? u"Database error: 7\nout of memory"_s
                                   : u"There is not enough memory to show the list. It was left as it was."_s;
    QCOMPARE(driver.messages, QStringList{told});
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), names);
    QCOMPARE(w->PasswordListBox->Heading(0), u"Passwords - banking"_s);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{1});
    // The category list is back on the category whose entries are shown,
    // and so is its current row.
    QCOMPARE(MainWindowHarness::SelectedRows(w->CategoryListBox), QList<int>{2});
    // Both the selection and the current row must go back to banking, row 2.
    QCOMPARE(w->CategoryListBox->currentIndex().row(), 2);
    QVERIFY(w->Toolbar11->btnEdit->isEnabled());
    QCOMPARE(driver.messages.size(), 1);

    w->CategoryListBox->SetListIndex(3);
    QCOMPARE(driver.messages.size(), 1);
    // With memory again, all 6000 entries of Large are listed, no new message is shown, and the
    // heading names Large.
    QCOMPARE(w->PasswordListBox->ListCount(), 6000);
    QCOMPARE(w->PasswordListBox->Heading(0), u"Passwords - Large"_s);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    for (int row = 1; row < 6000; ++row)
        QVERIFY(collator.compare(w->PasswordListBox->Cell(row - 1, 0), w->PasswordListBox->Cell(row, 0)) <= 0);
}

// A category of 6000 entries, enough for its listing and sort to use threads.
qint64 TestMainWindowLists::AddLargeCategory() {
    // cleanup resets this threshold to 0 after the test.
    ThreadCount::SetLeastForTests(1000);
    const qint64 large = h->AddCategory(u"Large"_s);
    QRandomGenerator random(5);
    Database& db = *h->app->DB;
    // All 6000 rows are inserted first and committed once at the end; a single failed insert ends
    // with -1 and no commit.
    for (int i = 0; i < 6000; ++i)
        if (!db.SQLExecute(u"INSERT INTO Passwords (Description, CategoryID) VALUES (?, ?)"_s,
                           {QString::number(random.bounded(100000)) + u" Bank"_s, large}))
            return -1;
    return db.Commit() ? large : -1;
}

void TestMainWindowLists::failedListingAfterARefresh_data() {
    // Renamed, banking moves to another row; deleted, it has no row at all.
    QTest::addColumn<bool>("deleted");  // the shown category is gone, else renamed into another row
    QTest::newRow("renamed") << false;
    QTest::newRow("deleted") << true;
}

// The categories refreshed after a change, the listing of the category now
// at the old row fails: the category list goes back to the category whose
// entries are shown, wherever it now is, under its new name; when it is gone
// nothing is selected and nothing of it is shown.
void TestMainWindowLists::failedListingAfterARefresh() {
    QFETCH(bool, deleted);
    QVERIFY(AddLargeCategory() > 0);
    w->UpdateCategoryList(2);  // banking: current, Loan, Savings
    w->UpdatePasswordList(0);
    Database& db = *h->app->DB;
    if (deleted) {
        // Its entries go first, so deleting the category leaves no orphan entries behind.
        QVERIFY(db.SQLExecute(u"DELETE FROM Passwords WHERE CategoryID = ?"_s, {banking}));
        QVERIFY(db.SQLExecute(u"DELETE FROM Categories WHERE ID = ?"_s, {banking}));
    } else {
        // "Savings & loans" now sorts after Large, so Large takes row 2 and the renamed category
        // moves to row 3.
        QVERIFY(db.SQLExecute(u"UPDATE Categories SET Category = ? WHERE ID = ?"_s, {u"Savings & loans"_s, banking}));
    }
    QVERIFY(db.Commit());

    ModalDriver driver;
    // The entries' read alone: a failing sort would keep the categories as they were too.
    WorkerThreads::FailPieces("read", 0, On::CallingThread);
    // Row 2 is now Large, whose listing fails, so the list has to find the category whose entries
    // are shown.
    w->UpdateCategoryList(2);  // now Large
    WorkerThreads::StopFailing();
    QVERIFY(WorkerThreads::Failures() > 0);
    QCOMPARE(driver.messages, QStringList{u"Database error: 7\nout of memory"_s});
    if (deleted) {
        // The shown category is gone, so nothing in the category list is selected or current, the
        // entries are cleared, and the Password and Edit buttons are disabled.
        QCOMPARE(w->CategoryListBox->SelCount(), 0);
        QVERIFY(!w->CategoryListBox->currentIndex().isValid());
        QCOMPARE(w->PasswordListBox->ListCount(), 0);
        QCOMPARE(w->PasswordListBox->Heading(0), u"Passwords"_s);
        QVERIFY(!w->Toolbar11->btnPassword->isEnabled());
        QVERIFY(!w->Toolbar11->btnEdit->isEnabled());
        return;
    }
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox),
             (QStringList{u"7 Days"_s, u"Alpha"_s, u"Large"_s, u"Savings & loans"_s, u"Work"_s, u"Zoo"_s}));
    // The selection goes to banking's new row under its new name, and its three entries stay with
    // row 0 selected.
    QCOMPARE(MainWindowHarness::SelectedRows(w->CategoryListBox), QList<int>{3});
    QCOMPARE(w->CategoryListBox->currentIndex().row(), 3);
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{u"current"_s, u"Loan"_s, u"Savings"_s}));
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{0});
    // The heading takes the new name of the category whose entries are still shown.
    QCOMPARE(w->PasswordListBox->Heading(0), u"Passwords - Savings & loans"_s);
    QVERIFY(w->Toolbar11->btnEdit->isEnabled());
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestMainWindowLists)
#include "tst_mainwindow_lists.moc"
