// Arranging a list's rows by hand: removing the selected rows and moving the
// one selected row (by Alt+Up and Alt+Down too), each row's hidden cells
// travelling with it.

#include "lists/ListBox.h"
#include "lists/RowArranger.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each data row names the rows to select, the action to run, the rows expected afterwards and the
// index expected to be current after a move.
class TestRowArranger : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arranges_data();
    void arranges();
};

void TestRowArranger::arranges_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");  // each row's two cells, joined
    // Compared only when the action is not "remove". It is -1 where no row was selected.
    QTest::addColumn<int>("current");

    // The four rows as added, with their cells joined. Rows that expect no change reuse this list:
    // a move past either end, a move with no rows or two rows selected, and a removal with none
    // selected.
    const QStringList unchanged{u"a1"_s, u"b2"_s, u"c3"_s, u"d4"_s};
    QTest::newRow("remove, none selected") << QList<int>{} << u"remove"_s << unchanged << -1;
    QTest::newRow("remove one") << QList<int>{1} << u"remove"_s << QStringList{u"a1"_s, u"c3"_s, u"d4"_s} << -1;
    QTest::newRow("remove several, the last too")
        << QList<int>{1, 3} << u"remove"_s << QStringList{u"a1"_s, u"c3"_s} << -1;
    QTest::newRow("remove all") << QList<int>{0, 1, 2, 3} << u"remove"_s << QStringList{} << -1;
    QTest::newRow("up") << QList<int>{2} << u"up"_s << QStringList{u"a1"_s, u"c3"_s, u"b2"_s, u"d4"_s} << 1;
    QTest::newRow("up at the top") << QList<int>{0} << u"up"_s << unchanged << 0;
    QTest::newRow("down") << QList<int>{0} << u"down"_s << QStringList{u"b2"_s, u"a1"_s, u"c3"_s, u"d4"_s} << 1;
    QTest::newRow("down at the bottom") << QList<int>{3} << u"down"_s << unchanged << 3;
    QTest::newRow("move, none selected") << QList<int>{} << u"up"_s << unchanged << -1;
    QTest::newRow("move, two selected") << QList<int>{1, 2} << u"down"_s << unchanged << 1;
    QTest::newRow("Alt+Up") << QList<int>{2} << u"Alt+Up"_s << QStringList{u"a1"_s, u"c3"_s, u"b2"_s, u"d4"_s} << 1;
    QTest::newRow("Alt+Up at the top") << QList<int>{0} << u"Alt+Up"_s << unchanged << 0;
    // Alt+Down from row 1 swaps b2 and c3, so the moved row ends at index 2 and stays current.
    QTest::newRow("Alt+Down") << QList<int>{1} << u"Alt+Down"_s << QStringList{u"a1"_s, u"c3"_s, u"b2"_s, u"d4"_s} << 2;
    QTest::newRow("Alt+Down at the bottom") << QList<int>{3} << u"Alt+Down"_s << unchanged << 3;
    QTest::newRow("Alt+Down, none selected") << QList<int>{} << u"Alt+Down"_s << unchanged << -1;
}

void TestRowArranger::arranges() {
    QFETCH(QList<int>, selected);
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    QFETCH(int, current);

    // A two-column list; the row {"a", "1"} is later read back as "a1".
    ListBox list(2);
    // MultiSelection lets SetSelected mark several rows at once, as the "remove several" and "two
    // selected" cases need.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.AddRows({{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}, {u"c"_s, u"3"_s}, {u"d"_s, u"4"_s}});
    for (const int row : selected)
        list.SetSelected(row, true);
    auto* arranger = new RowArranger(&list);

    // Called for every case, not just the Alt rows, so the key shortcuts are set up whichever
    // action runs. QTest::keyClick below depends on it.
    arranger->MoveWithAltArrows();
    // "remove" calls RemoveSelected. Names starting with "Alt+" become real key presses on the
    // list. Anything else calls MoveSelected with -1 for "up" and +1 otherwise.
    if (action == u"remove"_s)
        arranger->RemoveSelected();
    else if (action.startsWith(u"Alt+"_s))
        QTest::keyClick(&list, action == u"Alt+Up"_s ? Qt::Key_Up : Qt::Key_Down, Qt::AltModifier);
    else
        arranger->MoveSelected(action == u"up"_s ? -1 : 1);

    // Both cells are read back, so a second cell that failed to travel with its row would break
    // the comparison.
    QStringList rows;
    for (int row = 0; row < list.ListCount(); ++row)
        rows << list.Cell(row, 0) + list.Cell(row, 1);
    QCOMPARE(rows, expected);
    if (action != u"remove"_s)
        QCOMPARE(list.ListIndex(), current);
}

QTEST_MAIN(TestRowArranger)
#include "tst_row_arranger.moc"
