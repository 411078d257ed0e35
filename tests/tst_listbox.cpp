// The list as a user meets it: the keys move between rows as in a list, rows
// take the delegate's height, a list scrolled to its end still shows whole
// rows from the top, and a screen reader reads the headings, the cells and
// the current row.

#include "lists/ListBox.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 50;
constexpr int kRowHeight = 20;
constexpr int kShownRows = 10;  // the list's height in rows

// Every row the same height, whatever the font.
class FixedHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

// A shown, focused list of kRows rows ("row 0", ...) with a hidden second
// column, exactly kShownRows rows high.
struct ShownList {
    ListBox list{2};

    explicit ShownList(QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection) {
        list.setItemDelegate(new FixedHeight(&list));
        list.setSelectionMode(mode);
        list.SetHeading(0, u"Entries"_s);
        QList<QStringList> rows;
        for (int row = 0; row < kRows; ++row)
            rows << QStringList{u"row %1"_s.arg(row), QString::number(row)};
        list.AddRows(rows);
        list.show();
        const int frame = list.height() - list.viewport()->height();
        list.resize(200, frame + kShownRows * kRowHeight);
    }

    bool Ready() {
        list.activateWindow();
        list.setFocus();
        return QTest::qWaitForWindowActive(&list);
    }

    // The row whose top is at the viewport's top.
    int TopRow() const { return list.indexAt(QPoint(1, 1)).row(); }
};

}  // namespace

class TestListBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void tabLeavesTheList();
    void rowsTakeTheDelegatesHeight();
    void endShowsWholeRowsFromTheTop();
    void screenReaderReadsTheList();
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
    QCOMPARE(table->cellAt(7, 0)->text(QAccessible::Name), u"row 7"_s);
    QCOMPARE(table->cellAt(7, 1)->text(QAccessible::Name), u"7"_s);
    QCOMPARE(table->selectedRows(), QList<int>{3});
    QCOMPARE(table->columnDescription(0), u"Entries"_s);
    QAccessibleInterface* focused = face->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->text(QAccessible::Name), u"row 3"_s);
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
