#include "core/Globals.h"
#include "core/SupMisc.h"
#include "platform/ListBox.h"

#include <QTest>

class TestFields : public QObject {
    Q_OBJECT

private slots:
    void mask_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hidden") << "abc" << true << "***";
        QTest::newRow("shown") << "abc" << false << "abc";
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
        ListBox list(4);
        Globals::FieldsToListBox("Username\nPassword\nPin", "bob\ns3cret\n42", "False\ntrue\nTRUE", &list);
        QCOMPARE(list.ListCount(), 3);
        const QStringList row0{list.Cell(0, 0), list.Cell(0, 1), list.Cell(0, 2), list.Cell(0, 3)};
        QCOMPARE(row0, (QStringList{"Username", "bob", "False", "bob"}));
        QCOMPARE(list.Cell(1, 1), QString("******"));
        QCOMPARE(list.Cell(1, 2), QString("true"));  // the stored text is kept
        QCOMPARE(list.Cell(1, 3), QString("s3cret"));
        QCOMPARE(list.Cell(2, 1), QString("**"));
    }

    void shortValueAndMaskColumnsReadEmpty() {
        ListBox list(4);
        Globals::FieldsToListBox("A\nB", "1", "", &list);
        QCOMPARE(list.ListCount(), 2);
        QCOMPARE(list.Cell(1, 1), QString());
        QCOMPARE(list.Cell(1, 2), QString());
        Globals::FieldsToListBox("", "x", "True", &list);
        QCOMPARE(list.ListCount(), 0);
    }

    void packingRoundTripKeepsItemsAligned() {
        ListBox list(4);
        Globals::FieldsToListBox("Username\nPassword", "\nhunter2", "False\nTrue", &list);
        QCOMPARE(Globals::ListBoxColToFieldStr(&list, 3), QString("\nhunter2"));
        QCOMPARE(Globals::ListBoxColToFieldStr(&list, 0), QString("Username\nPassword"));
        QCOMPARE(Globals::ListBoxColToFieldStr(&list, 2), QString("False\nTrue"));

        // A line break typed into a value must not shift the fields after it.
        list.SetCell(0, 3, "two\nlines");
        const QString values = Globals::ListBoxColToFieldStr(&list, 3);
        QCOMPARE(Globals::PackedCount(values), 2);
        QCOMPARE(Globals::PackedItem(values, 1), QString("hunter2"));

        ListBox empty(4);
        QCOMPARE(Globals::ListBoxColToFieldStr(&empty, 0), QString());
    }

    void quotingAndVersion() {
        QCOMPARE(SupMisc::QStr(""), QString("\"\""));
        QCOMPARE(SupMisc::QStr("a\"b"), QString("\"a\"b\""));
        QVERIFY(QRegularExpression("^\\d+\\.\\d\\d$").match(Globals::GetVersionStr()).hasMatch());
    }

    void val_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("word") << "abc" << 0;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("fraction dropped") << "172.9" << 172;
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
        QVERIFY(!list.TypeSelect("-"));
    }

    void sortIgnoresCase() {
        ListBox list(2);
        list.AddRows({{"beta", "1"}, {"Alpha", "2"}, {"alpha2", "3"}, {"Gamma", "4"}});
        list.Sort();
        QCOMPARE((QStringList{list.Cell(0, 0), list.Cell(1, 0), list.Cell(2, 0), list.Cell(3, 0)}),
                 (QStringList{"Alpha", "alpha2", "beta", "Gamma"}));
        QCOMPARE(list.Cell(0, 1), QString("2"));
    }
};

QTEST_MAIN(TestFields)
#include "tst_fields.moc"
