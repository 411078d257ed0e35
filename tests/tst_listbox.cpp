// The list as a user meets it: the keys move between rows as in a list and
// select also when nothing was selected, a Shift range starts at the current
// row however it came there, rows take the delegate's height, a list scrolled
// to its end still shows whole rows from the top, and a screen reader reads
// the headings, the shown cells, the current row and what a row's picture
// tells.

#include "lists/ListBox.h"
#include "support/ShownList.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = ShownList::kRows;
constexpr int kShownRows = ShownList::kShownRows;
constexpr int kRowHeight = ShownList::kRowHeight;

QString RowName(int row) { return ShownList::RowName(row); }
QList<int> Rows(int first, int last) { return ShownList::Rows(first, last); }

}  // namespace

class TestListBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void rangeStartsAtTheCurrentRow_data();
    void rangeStartsAtTheCurrentRow();
    void keysSelectWhenNothingIs_data();
    void keysSelectWhenNothingIs();
    void tabLeavesTheList();
    void rowsTakeTheDelegatesHeight();
    void endShowsWholeRowsFromTheTop();
    void screenReaderReadsTheList();
    void screenReaderHearsTheShownColumnsOnly_data();
    void screenReaderHearsTheShownColumnsOnly();
    void rowPictureIsDescribed();
};

void TestListBox::keys_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("selected");  // rows selected after the key (extended selection)

    QTest::newRow("Down") << 5 << int(Qt::Key_Down) << 0 << 6 << 1;
    QTest::newRow("Up") << 5 << int(Qt::Key_Up) << 0 << 4 << 1;
    QTest::newRow("Up at the top stays") << 0 << int(Qt::Key_Up) << 0 << 0 << 1;
    QTest::newRow("Home: the first row") << 20 << int(Qt::Key_Home) << 0 << 0 << 1;
    QTest::newRow("End: the last row") << 20 << int(Qt::Key_End) << 0 << kRows - 1 << 1;
    QTest::newRow("Page Down: the list's height") << 5 << int(Qt::Key_PageDown) << 0 << 5 + kShownRows << 1;
    QTest::newRow("Page Up: the list's height") << 30 << int(Qt::Key_PageUp) << 0 << 30 - kShownRows << 1;
    QTest::newRow("Page Up near the top: the first row") << 3 << int(Qt::Key_PageUp) << 0 << 0 << 1;
    QTest::newRow("Page Down near the end: the last row") << 45 << int(Qt::Key_PageDown) << 0 << kRows - 1 << 1;
    QTest::newRow("Right moves nothing") << 5 << int(Qt::Key_Right) << 0 << 5 << 1;
    QTest::newRow("Left moves nothing") << 5 << int(Qt::Key_Left) << 0 << 5 << 1;
    QTest::newRow("Shift+Down adds a row") << 5 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 6 << 2;
    QTest::newRow("Shift+End selects to the end")
        << 40 << int(Qt::Key_End) << int(Qt::ShiftModifier) << kRows - 1 << kRows - 40;
    QTest::newRow("Ctrl+A selects every row") << 5 << int(Qt::Key_A) << int(Qt::ControlModifier) << 5 << kRows;
}

void TestListBox::keys() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, current);
    QFETCH(int, selected);
    ShownList shown(QAbstractItemView::ExtendedSelection);
    QVERIFY(shown.Ready());
    shown.list.SetListIndex(from);
    shown.list.ScrollToRow(from);

    QTest::keyClick(&shown.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shown.list.currentIndex().row(), current);
    QCOMPARE(shown.list.SelCount(), selected);
    QVERIFY(shown.list.Selected(current));
    // The current row is in sight, whole.
    QVERIFY(shown.list.viewport()->rect().contains(shown.list.RowRect(current)));
}

void TestListBox::rangeStartsAtTheCurrentRow_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");

    // Row 12 is "m row 12", row 2 "c row 2", row 6 "g row 6".
    QTest::newRow("after type-to-select") << u"click:5 Down type:m Shift+Down"_s << Rows(12, 13) << 13;
    QTest::newRow("after type-to-select, upwards") << u"click:30 type:c Shift+Up"_s << Rows(1, 2) << 1;
    QTest::newRow("after the program's selection") << u"click:5 select:20 Shift+Up"_s << Rows(19, 20) << 19;
    QTest::newRow("Shift+click after arrows") << u"click:5 Down Down shift-click:10"_s << Rows(7, 10) << 10;
    QTest::newRow("Shift+click after type-to-select") << u"click:30 type:c shift-click:4"_s << Rows(2, 4) << 4;
    QTest::newRow("Shift+click after the program's selection")
        << u"click:30 select:8 shift-click:5"_s << Rows(5, 8) << 5;
    QTest::newRow("Shift+End") << u"click:2 select:45 Shift+End"_s << Rows(45, kRows - 1) << kRows - 1;
    QTest::newRow("Shift+Home") << u"click:40 select:3 Shift+Home"_s << Rows(0, 3) << 0;
    QTest::newRow("Shift+Page Down") << u"click:40 select:5 Shift+PgDown"_s << Rows(5, 5 + kShownRows)
                                     << 5 + kShownRows;
    QTest::newRow("Shift+Page Up") << u"click:2 select:30 Shift+PgUp"_s << Rows(30 - kShownRows, 30) << 30 - kShownRows;
    QTest::newRow("a range keeps its start") << u"select:5 Shift+Down Shift+Down Shift+Up"_s << Rows(5, 6) << 6;
    QTest::newRow("a range turns round its start") << u"select:5 Shift+Down Shift+Up Shift+Up"_s << Rows(4, 5) << 4;
    // The range left row 6 current; choosing it again starts there.
    QTest::newRow("type-to-select of the row already current")
        << u"select:5 Shift+Down type:g Shift+Down"_s << Rows(6, 7) << 7;
    QTest::newRow("a click on the row already current")
        << u"select:5 Shift+Down click:6 Shift+Down"_s << Rows(6, 7) << 7;
    QTest::newRow("the program's selection of the row already current")
        << u"select:5 Shift+Down select:6 Shift+Down"_s << Rows(6, 7) << 7;
    QTest::newRow("Ctrl+click keeps the range and starts the next")
        << u"select:5 Shift+Down ctrl-click:10 Shift+Down"_s << (Rows(5, 6) + Rows(10, 11)) << 11;
    QTest::newRow("Ctrl+arrows move the start and keep the selection")
        << u"select:5 Ctrl+Down Ctrl+Down Shift+Down"_s << QList<int>{5, 7, 8} << 8;
    QTest::newRow("Ctrl+Space adds the current row")
        << u"select:5 Ctrl+Down Ctrl+Down Ctrl+Space"_s << QList<int>{5, 7} << 7;
    QTest::newRow("a plain arrow ends the range") << u"select:5 Shift+Down Shift+Down Down"_s << QList<int>{8} << 8;
}

// Through the selection model, as the commands read it: a range never takes
// rows from a start the user has left (Delete would trash them).
void TestListBox::rangeStartsAtTheCurrentRow() {
    QFETCH(QString, steps);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    ShownList shown(QAbstractItemView::ExtendedSelection);
    QVERIFY(shown.Ready());
    QVERIFY(shown.Run(steps));
    QCOMPARE(shown.SelectedRows(), selected);
    QCOMPARE(shown.list.currentIndex().row(), current);
    QCOMPARE(shown.list.SelCount(), selected.size());
}

void TestListBox::keysSelectWhenNothingIs_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");  // -1: none, as just after the list was filled
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("after");  // the current row after the key

    const std::pair<const char*, int> modes[] = {{"one", int(QAbstractItemView::SingleSelection)},
                                                 {"several", int(QAbstractItemView::ExtendedSelection)}};
    for (const auto& [mode, value] : modes) {
        // A single row: no key can move, every one selects it.
        for (const char* key : {"Down", "Up", "Home", "End", "PgUp", "PgDown", "Space"})
            QTest::addRow("%s: a single row, %s", mode, key)
                << value << 1 << 0 << QString::fromLatin1(key) << QList<int>{0} << 0;
        const auto add = [&](const char* name, int current, const char* key, int row) {
            QTest::addRow("%s: %s", mode, name)
                << value << kRows << current << QString::fromLatin1(key) << QList<int>{row} << row;
        };
        add("Down from the current row", 0, "Down", 1);
        add("Up at the top", 0, "Up", 0);
        add("Home on the first row", 0, "Home", 0);
        add("End", 0, "End", kRows - 1);
        add("End on the last row", kRows - 1, "End", kRows - 1);
        add("Page Down", 0, "PgDown", kShownRows);
        add("Page Up", 30, "PgUp", 30 - kShownRows);
        add("Space", 7, "Space", 7);
        add("Down with no current row", -1, "Down", 0);
        add("Up with no current row", -1, "Up", 0);
        add("End with no current row", -1, "End", kRows - 1);
        add("Space with no current row", -1, "Space", 0);
    }
    // With several, Shift makes a range from the current row; with one it moves.
    QTest::addRow("several: Shift+Down") << int(QAbstractItemView::ExtendedSelection) << kRows << 7 << u"Shift+Down"_s
                                         << Rows(7, 8) << 8;
    QTest::addRow("one: Shift+Down") << int(QAbstractItemView::SingleSelection) << kRows << 7 << u"Shift+Down"_s
                                     << QList<int>{8} << 8;
}

// The rows are selected, not only current: the commands that need a
// selected row (Edit, Copy, the Menu key's menu) work at once.
void TestListBox::keysSelectWhenNothingIs() {
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(QString, key);
    QFETCH(QList<int>, selected);
    QFETCH(int, after);
    ShownList shown(QAbstractItemView::SelectionMode(mode), count);
    QVERIFY(shown.Ready());
    if (current >= 0) {
        shown.list.SetListIndex(current);
        shown.list.clearSelection();
        QCOMPARE(shown.list.currentIndex().row(), current);
    } else {
        // Refilled while it has the keyboard: no row is current.
        shown.list.DeleteAllRows();
        for (int row = 0; row < count; ++row)
            shown.list.AddRow({RowName(row), QString::number(row)});
        QVERIFY(!shown.list.currentIndex().isValid());
    }
    QCOMPARE(shown.list.SelCount(), 0);

    QVERIFY(shown.Run(key));
    QCOMPARE(shown.SelectedRows(), selected);
    QCOMPARE(shown.list.currentIndex().row(), after);
    QCOMPARE(shown.list.ListIndex(), selected.first());
}

void TestListBox::tabLeavesTheList() {
    QWidget window;
    auto* list = new ListBox(1, &window);
    auto* after = new QWidget(&window);
    after->setFocusPolicy(Qt::StrongFocus);
    list->AddRows({{u"a"_s}, {u"b"_s}});
    window.show();
    window.activateWindow();
    list->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    // Coming back, the list puts its cursor on the first row.
    QCOMPARE(list->currentIndex().row(), 0);
}

void TestListBox::rowsTakeTheDelegatesHeight() {
    ShownList shown;
    for (const int row : {0, 1, kRows - 1})
        QCOMPARE(shown.list.RowRect(row).height(), kRowHeight);
    // Refilled, the rows keep it.
    shown.list.DeleteAllRows();
    shown.list.AddRows({{u"only"_s, u"1"_s}});
    QApplication::processEvents();
    QCOMPARE(shown.list.RowRect(0).height(), kRowHeight);
}

void TestListBox::endShowsWholeRowsFromTheTop() {
    ShownList shown;
    // A list a few pixels taller than its whole rows, as lists usually are.
    shown.list.resize(shown.list.width(), shown.list.height() + kRowHeight / 2);
    QVERIFY(shown.Ready());
    QTest::keyClick(&shown.list, Qt::Key_End);
    const int top = shown.TopRow();
    QCOMPARE(shown.list.RowRect(top).top(), 0);
    QCOMPARE(top, kRows - kShownRows);
    QCOMPARE(shown.list.RowRect(kRows - 1).bottom(), kShownRows * kRowHeight - 1);
    // And back at the top.
    QTest::keyClick(&shown.list, Qt::Key_Home);
    QCOMPARE(shown.TopRow(), 0);
    QCOMPARE(shown.list.RowRect(0).top(), 0);
}

void TestListBox::screenReaderReadsTheList() {
    ShownList shown;
    QVERIFY(shown.Ready());
    shown.list.SetListIndex(3);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&shown.list);
    QVERIFY(face);
    QAccessibleTableInterface* table = face->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), kRows);
    QCOMPARE(table->cellAt(7, 0)->text(QAccessible::Name), RowName(7));
    QCOMPARE(table->selectedRows(), QList<int>{3});
    QCOMPARE(table->columnDescription(0), u"Entries"_s);
    QAccessibleInterface* focused = face->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->text(QAccessible::Name), RowName(3));
}

void TestListBox::screenReaderHearsTheShownColumnsOnly_data() {
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("widths");
    QTest::addColumn<int>("shown");
    QTest::newRow("a name and its ID") << 2 << u"100%"_s << 1;
    QTest::newRow("a field list") << 4 << u"40%,60%"_s << 2;
    QTest::newRow("found entries") << 6 << u"35%,35%,30%"_s << 3;
    QTest::newRow("a column hidden again") << 3 << u"50%,50%,0%"_s << 2;
}

// The columns out of sight (IDs, row keys) are not heard, not even as
// selected cells of a selected row; the program still reads them.
void TestListBox::screenReaderHearsTheShownColumnsOnly() {
    QFETCH(int, kept);
    QFETCH(QString, widths);
    QFETCH(int, shown);
    ListBox list(kept);
    list.SetColumnWidths(widths);
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        for (int column = 0; column < kept; ++column)
            cells << u"cell %1.%2"_s.arg(row).arg(column);
        list.AddRow(cells);
    }
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&list)->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), shown);
    QCOMPARE(list.ColumnCount(), kept);
    QCOMPARE(list.Cell(2, kept - 1), u"cell 2.%1"_s.arg(kept - 1));
    QCOMPARE(table->selectedRows(), (QList<int>{0, 2}));
    QCOMPARE(table->selectedCellCount(), 2 * shown);
    QStringList heard;
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            heard << table->cellAt(row, column)->text(QAccessible::Name);
    for (QAccessibleInterface* cell : table->selectedCells())
        heard << cell->text(QAccessible::Name);
    for (int row = 0; row < 3; ++row)
        QVERIFY2(!heard.join(u'|').contains(u"cell %1.%2"_s.arg(row).arg(shown)), qPrintable(heard.join(u'|')));
    QVERIFY(heard.contains(u"cell 2.%1"_s.arg(shown - 1)));
}

// A row's picture tells a sighted user something (an entry behind a
// secure code); a screen reader hears it as the row's description, on
// each of its cells.
void TestListBox::rowPictureIsDescribed() {
    ListBox list(2);
    list.SetColumnWidths(u"50%,50%"_s);
    QPixmap plain(16, 16);
    plain.fill(Qt::white);
    QPixmap padlock(16, 16);
    padlock.fill(Qt::black);
    list.DescribePicture(padlock, u"Has a secure code"_s);
    list.AddColumns(QList<QStringList>{{u"Mail"_s, u"VPN"_s}, {u"a"_s, u"b"_s}}, {0, 1}, {plain, padlock});
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&list)->tableInterface();
    QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), u"VPN"_s);
    QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Description), u"Has a secure code"_s);
    QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Description), u"Has a secure code"_s);
    QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Description), QString());
    // The description goes with the picture when a row changes it.
    list.SetRowPicture(0, padlock);
    list.SetRowPicture(1, plain);
    QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Description), u"Has a secure code"_s);
    QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Description), QString());
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
