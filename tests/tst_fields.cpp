/*
 * Checks the field helpers of Globals and FieldList, the text helpers of SupMisc and the typing
 * and sorting of ListBox. Each slot builds its own ListBox, so no state carries from one slot to
 * the next. A field list is filled from three newline-packed strings: names, values and mask
 * flags. It is then read back through its cells, its model and PackedValues, so both the masked
 * text shown and the real value kept beside the cells are checked. Each _data slot builds a table,
 * and QTest runs the slot of the same name once per row.
 */
#include "core/FieldList.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "lists/ListBox.h"
#include "lists/RowArranger.h"

#include <QTest>

class TestFields : public QObject {
    Q_OBJECT

private slots:
    // One star per character when hide is set: the three characters of the last row take four
    // UTF-16 units and more bytes, yet give three stars.
    void mask_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hidden") << "abc" << true << "***";
        QTest::newRow("shown") << "abc" << false << "abc";
        // An empty hidden value gives no stars at all, so masking shows nothing for it.
        QTest::newRow("empty hidden") << "" << true << "";
        QTest::newRow("characters not bytes") << QString::fromUtf8("é€😀") << true << "***";
    }

    void mask() {
        QFETCH(QString, text);
        QFETCH(bool, hide);
        QFETCH(QString, expected);
        QCOMPARE(Globals::Mask(text, hide), expected);
    }

    void fillsFourColumnsAndMasksByItem() {
        // Four columns filled from three packed strings: name, value (masked or not) and the mask
        // flag. The flags match without regard to case: "true" and "TRUE" both hide, while "False"
        // shows.
        ListBox list(4);
        Globals::FieldsToListBox("Username\nPassword\nPin", "bob\ns3cret\n42", "False\ntrue\nTRUE", &list);
        QCOMPARE(list.ListCount(), 3);
        const QStringList row0{list.Cell(0, 0), list.Cell(0, 1), list.Cell(0, 2)};
        QCOMPARE(row0, (QStringList{"Username", "bob", "False"}));
        // Six stars for the six characters of s3cret; the real value is reachable only through
        // FieldList::Of.
        QCOMPARE(list.Cell(1, 1), QString("******"));
        QCOMPARE(list.Cell(1, 2), QString("true"));  // the stored text is kept
        QCOMPARE(FieldList::Of(&list)->Value(1), QString("s3cret"));
        // Pin's value 42 has two characters, hence two stars.
        QCOMPARE(list.Cell(2, 1), QString("**"));
    }

    // Whatever a screen reader may ask the list's model for, in any column
    // hidden or not, a masked value is not there; its stars are.
    void maskedValuesAreNotInTheModel() {
        ListBox list(4);
        // The model is then read in every role up to UserRole+8. A value leaking through a
        // display, edit, tooltip or custom role would land in the joined text.
        Globals::SetUpFieldList(&list);
        Globals::FieldsToListBox("Username\nPassword", "bob\ns3cret", "False\nTrue", &list);
        // Row -1 adds a new row at the end, as PackedValues shows: the hidden Pin's value comes
        // third.
        FieldList::Of(&list)->Put(-1, "Pin", "4711", true);
        QStringList texts;
        const QAbstractItemModel* model = list.model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                for (int role = 0; role <= Qt::UserRole + 8; ++role)
                    texts << model->data(model->index(row, column), role).toString();
        const QString all = texts.join(u'|');
        QVERIFY(!all.contains("s3cret"));
        QVERIFY(!all.contains("4711"));
        QVERIFY(all.contains("******"));
        // The real values survive in FieldList, in row order, though none of them is in the model.
        QCOMPARE(FieldList::Of(&list)->PackedValues(), QString("bob\ns3cret\n4711"));
    }

    // Moving and removing rows work on the cells alone; each value stays
    // with its row.
    void valuesFollowTheirRows() {
        ListBox list(4);
        Globals::FieldsToListBox("A\nB\nC", "1\n2\n3", "True\nFalse\nTrue", &list);
        FieldList* fields = FieldList::Of(&list);
        // Moving row 0 to 2 turns A,B,C into B,C,A, so the values read 2,3,1.
        RowArranger::MoveRow(&list, 0, 2);
        QCOMPARE(fields->PackedValues(), QString("2\n3\n1"));
        // Removing row 0 (B) leaves C,A, with the values 3,1.
        list.RemoveRow(0);
        QCOMPARE(fields->PackedValues(), QString("3\n1"));
        // Put on an existing row returns that row's index. It replaces the kept value and, with
        // hide false, the visible cell too.
        QCOMPARE(fields->Put(1, "A", "one", false), 1);
        QCOMPARE(fields->PackedValues(), QString("3\none"));
        QCOMPARE(list.Cell(1, 1), QString("one"));
        // A refill starts afresh.
        Globals::FieldsToListBox("X", "9", "", &list);
        QCOMPARE(fields->PackedValues(), QString("9"));
        // A row past the end reads as an empty string rather than failing.
        QCOMPARE(fields->Value(5), QString());
    }

    void shortValueAndMaskColumnsReadEmpty() {
        ListBox list(4);
        // A value string shorter than the names leaves the later rows' cells empty; the names
        // alone set the row count.
        Globals::FieldsToListBox("A\nB", "1", "", &list);
        QCOMPARE(list.ListCount(), 2);
        QCOMPARE(list.Cell(1, 1), QString());
        QCOMPARE(list.Cell(1, 2), QString());
        // An empty names string gives zero rows, whatever the other two strings hold.
        Globals::FieldsToListBox("", "x", "True", &list);
        QCOMPARE(list.ListCount(), 0);
    }

    void packingRoundTripKeepsItemsAligned() {
        ListBox list(4);
        Globals::FieldsToListBox("Username\nPassword", "\nhunter2", "False\nTrue", &list);
        // An empty first value is still an item: the packed form starts with a newline.
        QCOMPARE(FieldList::Of(&list)->PackedValues(), QString("\nhunter2"));
        // Joins one column's cells with newlines, the reverse of the split that FieldsToListBox
        // does.
        QCOMPARE(Globals::ListBoxColToFieldStr(&list, 0), QString("Username\nPassword"));
        QCOMPARE(Globals::ListBoxColToFieldStr(&list, 2), QString("False\nTrue"));

        // A line break typed into a value must not shift the fields after it.
        FieldList::Of(&list)->Put(0, "Username", "two\nlines", false);
        const QString values = FieldList::Of(&list)->PackedValues();
        // PackedValues writes the embedded break in a form that PackedCount and PackedItem do not
        // split on: there are still two items, and item 1 is still hunter2.
        QCOMPARE(Globals::PackedCount(values), 2);
        QCOMPARE(Globals::PackedItem(values, 1), QString("hunter2"));

        ListBox empty(4);
        // A list with no rows packs to an empty string.
        QCOMPARE(Globals::ListBoxColToFieldStr(&empty, 0), QString());
    }

    // Each line break becomes one space; a lone CR is a line break too.
    void singleLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF") << "a\nb"
                            << "a b";
        QTest::newRow("CRLF is one break") << "a\r\nb"
                                           << "a b";
        QTest::newRow("lone CR") << "a\rb"
                                 << "a b";
        // LF followed by CR is not a CRLF pair, so each gives its own space.
        QTest::newRow("LF then CR are two") << "a\n\rb"
                                            << "a  b";
        // Breaks at either end become spaces as well; nothing is trimmed.
        QTest::newRow("at the ends") << "\r\nab\r"
                                     << " ab ";
        // Tabs and spaces that are already there pass through unchanged.
        QTest::newRow("none") << "a b\t"
                              << "a b\t";
    }

    void singleLine() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Globals::SingleLine(text), expected);
    }

    void quotingAndVersion() {
        // QStr wraps text in double quotes without escaping the quotes inside it, so a"b becomes
        // "a"b".
        QCOMPARE(SupMisc::QStr(""), QString("\"\""));
        QCOMPARE(SupMisc::QStr("a\"b"), QString("\"a\"b\""));
        // Digits, a dot and exactly two digits after it.
        QVERIFY(QRegularExpression("^\\d+\\.\\d\\d$").match(Globals::GetVersionStr()).hasMatch());
    }

    void val_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Val reads an optional sign and a leading integer after blanks and stops at the first
        // other character. Text with no leading number gives 0.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("word") << "abc" << 0;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("fraction dropped") << "172.9" << 172;
        // -5.8 gives -5: the fraction is cut toward zero, not floored to -6.
        QTest::newRow("negative fraction toward zero") << "-5.8" << -5;
        QTest::newRow("leading number") << "12abc" << 12;
        QTest::newRow("blanks before") << "  7" << 7;
    }

    void val() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(SupMisc::Val(text), expected);
    }

    void typeSelectTakesLettersAndDigits() {
        ListBox list(2);
        list.AddRows({{"apple", "1"}, {"Banana", "2"}, {"bread", "3"}, {"7up", "4"}, {"Zebra", "5"}});
        // Banana and bread both start with b; the first, at index 1, wins, and case does not
        // matter.
        QVERIFY(list.TypeSelect("b"));
        QCOMPARE(list.ListIndex(), 1);
        QVERIFY(list.TypeSelect("B"));
        QCOMPARE(list.ListIndex(), 1);  // the first match again, not the next one
        QVERIFY(list.TypeSelect("7"));
        QCOMPARE(list.ListIndex(), 3);
        QVERIFY(list.TypeSelect("z"));
        QCOMPARE(list.ListIndex(), 4);
        QVERIFY(list.TypeSelect("q"));  // no match keeps the selection
        QCOMPARE(list.ListIndex(), 4);
        // "-" is neither a letter nor a digit, so TypeSelect declines it and returns false, unlike
        // the unmatched "q".
        QVERIFY(!list.TypeSelect("-"));
    }

    void sortIgnoresCase() {
        ListBox list(2);
        list.AddRows({{"beta", "1"}, {"Alpha", "2"}, {"alpha2", "3"}, {"Gamma", "4"}});
        // Sorts rows by their first cell without regard to case and carries each row's other cells
        // with it: Alpha keeps its 2.
        list.Sort();
        QCOMPARE((QStringList{list.Cell(0, 0), list.Cell(1, 0), list.Cell(2, 0), list.Cell(3, 0)}),
                 (QStringList{"Alpha", "alpha2", "beta", "Gamma"}));
        QCOMPARE(list.Cell(0, 1), QString("2"));
    }
};

// Builds a main that creates the application object and runs each private slot.
QTEST_MAIN(TestFields)
#include "tst_fields.moc"
