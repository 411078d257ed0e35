// The order of the main lists: names sort ignoring case, with numbers inside
// names taken by value and accented letters beside their plain ones; equal
// names keep the order the rows came in. Pinned on a table of names under a
// few locales, in the list alone and in the main window filled from a database.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "lists/SortMemory.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/ThreadCount.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Every row carries its place in the input as its hidden second column, so
// the order of equal names shows.
QStringList Ordered(const ListBox& list) {
    QStringList rows;
    for (int row = 0; row < list.ListCount(); ++row)
        rows << list.Cell(row, 0) + u'#' + list.Cell(row, 1);
    return rows;
}

const QStringList kNames = {
    u"item 10"_s, u"Item 9"_s,  u"item 100"_s, u"Item 2"_s,    u"x10y"_s,   u"x2y"_s,      u"007"_s,      u"7"_s,
    u"07"_s,      u"apple"_s,   u"Apple"_s,    u"APPLE"_s,     u"banana"_s, u"Banana"_s,   u"Éclair"_s,   u"eclair"_s,
    u"École"_s,   u"ecole"_s,   u"Zürich"_s,   u"Zurich"_s,    u"zebra"_s,  u"Ångström"_s, u"angstrom"_s, u"Øre"_s,
    u"Ore"_s,     u"résumé"_s,  u"resume"_s,   u"Mail"_s,      u"mail"_s,   u"Mail"_s,     u"-dash"_s,    u" space"_s,
    u"_under"_s,  u"(paren)"_s, u""_s,         u"Дом"_s,       u"日本"_s,   u"straße"_s,   u"strasse"_s,  u"a1b2"_s,
    u"a1b10"_s,   u"1.5"_s,     u"1.10"_s,     u"v2.0 beta"_s, u"v10.0"_s,
};

// "name#position|name#position|..."
QStringList Rows(const QString& joined) { return joined.split(u'|'); }

// The C locale compares text by character code, case ignored; the others
// take numbers by value and follow the language's alphabet.
const QStringList kCOrder = Rows(
    u"#34| space#31|(paren)#33|-dash#30|007#6|07#8|1.10#42|1.5#41|7#7|_under#32|"
    u"a1b10#40|a1b2#39|angstrom#22|apple#9|Apple#10|APPLE#11|banana#12|Banana#13|"
    u"eclair#15|ecole#17|item 10#0|item 100#2|Item 2#3|Item 9#1|Mail#27|mail#28|"
    u"Mail#29|Ore#24|resume#26|résumé#25|strasse#38|straße#37|v10.0#44|v2.0 beta#43|"
    u"x10y#4|x2y#5|zebra#20|Zurich#19|Zürich#18|Ångström#21|Éclair#14|École#16|Øre#23|"
    u"Дом#35|日本#36"_s);
const QStringList kEnglishOrder = Rows(
    u"#34| space#31|_under#32|-dash#30|(paren)#33|1.5#41|1.10#42|007#6|7#7|07#8|"
    u"a1b2#39|a1b10#40|angstrom#22|Ångström#21|apple#9|Apple#10|APPLE#11|banana#12|"
    u"Banana#13|eclair#15|Éclair#14|ecole#17|École#16|Item 2#3|Item 9#1|item 10#0|"
    u"item 100#2|Mail#27|mail#28|Mail#29|Ore#24|Øre#23|resume#26|résumé#25|strasse#38|"
    u"straße#37|v2.0 beta#43|v10.0#44|x2y#5|x10y#4|zebra#20|Zurich#19|Zürich#18|"
    u"Дом#35|日本#36"_s);
const QStringList kSwedishOrder = Rows(
    u"#34| space#31|_under#32|-dash#30|(paren)#33|1.5#41|1.10#42|007#6|7#7|07#8|"
    u"a1b2#39|a1b10#40|angstrom#22|apple#9|Apple#10|APPLE#11|banana#12|Banana#13|"
    u"eclair#15|Éclair#14|ecole#17|École#16|Item 2#3|Item 9#1|item 10#0|item 100#2|"
    u"Mail#27|mail#28|Mail#29|Ore#24|resume#26|résumé#25|strasse#38|straße#37|"
    u"v2.0 beta#43|v10.0#44|x2y#5|x10y#4|zebra#20|Zurich#19|Zürich#18|Ångström#21|"
    u"Øre#23|Дом#35|日本#36"_s);

// Every character of the first two planes (cased letters of other alphabets
// live in the second), lone surrogates included, each as a text of its own.
QStringList EveryCharacter() {
    QStringList texts;
    for (char32_t c = 0; c < 0x20000; ++c)
        texts << QString::fromUcs4(&c, 1);
    return texts;
}

// Random texts of letters that fold in unusual ways (ß, ſ, the Kelvin sign,
// ligatures, dotted and dotless i, Greek finals), accents (also as combining
// marks, in either order), digits, pairs of surrogates with and without case,
// lone surrogates and empty texts, many differing only in case.
QStringList RandomTexts(quint32 seed, int count = 4000, const QString& more = QString()) {
    const QString pool =
        u"aAbBzZ09 ._-éÉßẞſsSKkﬀﬃİıiIΣσςΩωÅåØøЖжДд日"_s + QChar(0xD801) + QChar(0xDC00) + QChar(0xDC28) + more;
    const QList<QString> pairs = {u"𐐀"_s, u"𐐨"_s, u"𝔄"_s, u"😀"_s, u"𞤀"_s, u"𞤢"_s};
    QRandomGenerator random(seed);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        // Every other text long and of four letters, so that many share a long start.
        const bool few = i % 2;
        const int length = random.bounded(few ? 14 : 6);
        for (int j = 0; j < length; ++j)
            text += few                      ? QString(pool.at(random.bounded(4)))
                    : random.bounded(5) == 0 ? pairs.at(random.bounded(int(pairs.size())))
                                             : QString(pool.at(random.bounded(int(pool.size()))));
        texts << text;
    }
    return texts;
}

}  // namespace

class TestListOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lists of ten thousand rows and more are sorted on several threads (on
    // a machine of several processors).
    void initTestCase() { ThreadCount::SetLeastForTests(10000); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void listSort_data();
    void listSort();
    void mainWindowLists_data();
    void mainWindowLists();
    void sameOrderAsCollator_data();
    void sameOrderAsCollator();
    void editsAfterSorting();
    void givenColumnStaysWithItsRow();
    void sortedAgainAfterAChange_data();
    void sortedAgainAfterAChange();
    void keptSortsGoWhenLockedOrClosed_data();
    void keptSortsGoWhenLockedOrClosed();

private:
    static void AddColumns();
};

void TestListOrder::AddColumns() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");  // name#input position
}

void TestListOrder::listSort_data() {
    AddColumns();
    QTest::newRow("C") << u"C"_s << kNames << kCOrder;
    QTest::newRow("en_US") << u"en_US"_s << kNames << kEnglishOrder;
    QTest::newRow("sv_SE") << u"sv_SE"_s << kNames << kSwedishOrder;
    QTest::newRow("one row") << u"en_US"_s << QStringList{u"only"_s} << QStringList{u"only#0"_s};
    QTest::newRow("no rows") << u"en_US"_s << QStringList{} << QStringList{};
}

void TestListOrder::listSort() {
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QLocale::setDefault(QLocale(locale));
    ListBox list(2);
    QList<QStringList> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << QStringList{names.at(i), QString::number(i)};
    list.AddRows(rows);
    list.Sort();
    QCOMPARE(Ordered(list), expected);
}

void TestListOrder::mainWindowLists_data() {
    AddColumns();
    QTest::newRow("C") << u"C"_s << kNames << kCOrder;
    QTest::newRow("en_US") << u"en_US"_s << kNames << kEnglishOrder;
}

// Both lists, filled from the database at start, as the user sees them.
void TestListOrder::mainWindowLists() {
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QLocale::setDefault(QLocale(locale));
    MainWindowHarness h;
    h.Start();
    QHash<qint64, int> position;  // record ID -> input position
    for (int i = 0; i < names.size(); ++i)
        position.insert(h.AddCategory(names.at(i)), i);
    SupPrefs::PutPref(u"CIdx"_s, u"0"_s);
    MainWindow* w = h.Restart();
    const auto mapIds = [&position](const ListBox* list) {
        QStringList rows;
        for (int row = 0; row < list->ListCount(); ++row)
            rows << list->Cell(row, 0) + u'#' + QString::number(position.value(list->Cell(row, 1).toLongLong()));
        return rows;
    };
    QCOMPARE(mapIds(w->CategoryListBox), expected);

    const qint64 category = w->CategoryListBox->Cell(0, 1).toLongLong();
    position.clear();
    for (int i = 0; i < names.size(); ++i)
        position.insert(h.AddEntry(category, names.at(i)), i);
    w = h.Restart();
    QCOMPARE(mapIds(w->PasswordListBox), expected);
}

void TestListOrder::sameOrderAsCollator_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("C, every character") << u"C"_s << EveryCharacter();
    QTest::newRow("C, random texts 1") << u"C"_s << RandomTexts(1);
    QTest::newRow("C, random texts 2") << u"C"_s << RandomTexts(2);
    QTest::newRow("en_US, random texts") << u"en_US"_s << RandomTexts(3);
    QTest::newRow("sv_SE, random texts") << u"sv_SE"_s << RandomTexts(4);
    // Enough rows for the sort to be spread over several threads.
    const QString marks = u"\u0301\u0327"_s;
    QTest::newRow("C, many random texts") << u"C"_s << RandomTexts(5, 50000, marks);
    QTest::newRow("en_US, many random texts") << u"en_US"_s << RandomTexts(6, 50000, marks);
    // Long texts alike but for case and an ending: the parts a long sort is
    // split into then cut through rows of equal texts.
    QStringList alike;
    for (int i = 0; i < 40000; ++i)
        alike << (i % 3 ? u"Same long description, Café"_s : u"same LONG description, café"_s) +
                     (i % 7 ? u""_s : u"!"_s);
    QTest::newRow("C, long texts alike") << u"C"_s << alike;
    QTest::newRow("en_US, long texts alike") << u"en_US"_s << alike;
}

// The list sorts exactly as a stable sort comparing every pair with the
// collator, equal texts in the order they came.
void TestListOrder::sameOrderAsCollator() {
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QLocale::setDefault(QLocale(locale));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QList<int> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return collator.compare(texts.at(a), texts.at(b)) < 0; });

    ListBox list(2);
    QList<QStringList> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows << QStringList{texts.at(i), QString::number(i)};
    list.AddRows(rows);
    list.Sort();
    QList<int> sorted;
    for (int row = 0; row < list.ListCount(); ++row)
        sorted << list.Cell(row, 1).toInt();
    QCOMPARE(sorted, expected);
}

// Rows removed, changed and added after a sort stay whole: the list keeps
// texts packed in blocks in the order they came and shows them through the
// sorted order, so every edit must land on the row shown. Texts long enough
// to fill several blocks, one longer than a block.
void TestListOrder::editsAfterSorting() {
    QRandomGenerator random(7);
    const auto text = [&random](int length) {
        QString made;
        for (int i = 0; i < length; ++i)
            made += QChar(u'a' + random.bounded(26));
        return made;
    };
    ListBox list(2);
    QList<QStringList> expected;  // the rows as they should show
    QList<QStringList> rows;
    for (int i = 0; i < 3000; ++i)
        rows << QStringList{text(random.bounded(1, 60)), QString::number(i)};
    rows << QStringList{text(70000), u"3000"_s};
    list.AddRows(rows);
    list.Sort();
    for (int row = 0; row < list.ListCount(); ++row)
        expected << QStringList{list.Cell(row, 0), list.Cell(row, 1)};
    for (int step = 0; step < 600; ++step) {
        const int row = random.bounded(int(expected.size()));
        switch (random.bounded(3)) {
        case 0:
            list.RemoveRow(row);
            expected.removeAt(row);
            break;
        case 1: {
            const QString changed = text(random.bounded(0, 200));
            const int column = random.bounded(2);
            list.SetCell(row, column, changed);
            expected[row][column] = changed;
            break;
        }
        default: {
            const QStringList added{text(random.bounded(1, 30)), u"new"_s};
            list.AddRow(added);
            expected << added;
        }
        }
    }
    QList<QStringList> shown;
    for (int row = 0; row < list.ListCount(); ++row)
        shown << QStringList{list.Cell(row, 0), list.Cell(row, 1)};
    QCOMPARE(shown, expected);
}

// A column whose cells a function gives is sorted, and shown after a sort
// of another column, with the rest of its row.
void TestListOrder::givenColumnStaysWithItsRow() {
    const QStringList names{u"delta"_s, u"alpha"_s, u"charlie"_s, u"bravo"_s};
    ListBox list(2);
    for (int i = 0; i < names.size(); ++i)
        list.AddRow(QStringList{QString(), QString::number(i)});
    list.SetColumnText(0, [&names](int row) { return names.value(row); });
    const auto pairs = [&list] {
        QStringList shown;
        for (int row = 0; row < list.ListCount(); ++row)
            shown << list.Cell(row, 0) + u'=' + list.Cell(row, 1);
        return shown;
    };
    list.SetSortedColumn(0);
    list.Sort();
    QCOMPARE(pairs(), (QStringList{u"alpha=1"_s, u"bravo=3"_s, u"charlie=2"_s, u"delta=0"_s}));
    list.SetSortedColumn(1);
    list.Sort();
    QCOMPARE(pairs(), (QStringList{u"delta=0"_s, u"alpha=1"_s, u"charlie=2"_s, u"bravo=3"_s}));
}

void TestListOrder::sortedAgainAfterAChange_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << u"nothing"_s;
    QTest::newRow("one text") << u"text"_s;
    QTest::newRow("case of one text") << u"case"_s;
    QTest::newRow("one letter, same length") << u"letter"_s;
    QTest::newRow("one row fewer") << u"fewer"_s;
    QTest::newRow("rows in another order") << u"order"_s;
    QTest::newRow("locale") << u"locale"_s;
    // Both "en" as a language tag, but the C locale orders by folded texts.
    QTest::newRow("locale, to C") << u"C"_s;
}

// A long list filled again (a category listed again) sorts exactly as a list
// sorted anew, whatever changed since its last sort, and also when another
// long list was sorted in between.
void TestListOrder::sortedAgainAfterAChange() {
    QFETCH(QString, change);
    QLocale::setDefault(QLocale(u"en_US"_s));
    const QStringList first = RandomTexts(8, 20000);
    QStringList texts = first;
    QList<int> places(texts.size());
    std::iota(places.begin(), places.end(), 0);
    const auto fill = [](ListBox& list, const QStringList& names, const QList<int>& ids) {
        QList<QStringList> rows;
        for (const int i : ids)
            rows << QStringList{names.at(i), QString::number(i)};
        list.DeleteAllRows();
        list.AddRows(rows);
        list.Sort();
    };
    ListBox list(2);
    fill(list, texts, places);
    fill(list, RandomTexts(9, 15000), places.first(15000));
    fill(list, texts, places);

    if (change == u"text") {
        texts[4321] = u"zzz"_s;
    } else if (change == u"case") {
        texts[places.at(1)] = texts.at(places.at(1)).toUpper() + u"a"_s;
    } else if (change == u"letter") {
        const auto text = std::find_if(texts.begin(), texts.end(),
                                       [](const QString& t) { return !t.isEmpty() && !t.front().isDigit(); });
        QVERIFY(text != texts.end());
        text->front() = u'0';
    } else if (change == u"fewer") {
        places.removeAt(777);
    } else if (change == u"order") {
        std::reverse(places.begin(), places.end());
    } else if (change == u"locale") {
        QLocale::setDefault(QLocale(u"sv_SE"_s));
    } else if (change == u"C") {
        QLocale::setDefault(QLocale::c());
    }
    fill(list, texts, places);

    ListBox fresh(2);
    fill(fresh, texts, places);
    QCOMPARE(Ordered(list), Ordered(fresh));
    // And as the collator orders them, equal texts as they came.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QList<int> expected = places;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return collator.compare(texts.at(a), texts.at(b)) < 0; });
    QList<int> sorted;
    for (int row = 0; row < list.ListCount(); ++row)
        sorted << list.Cell(row, 1).toInt();
    QCOMPARE(sorted, expected);
}

void TestListOrder::keptSortsGoWhenLockedOrClosed_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("locked") << u"lock"_s;
    QTest::newRow("database closed") << u"close"_s;
}

// A long list keeps its sort, with its texts (entry titles), for the next
// listing; nothing of it stays once the program is locked or its database
// is closed.
void TestListOrder::keptSortsGoWhenLockedOrClosed() {
    QFETCH(QString, how);
    MainWindowHarness h;
    h.Start();
    const qint64 category = h.AddCategory(u"Large"_s);
    Database& db = *h.app->DB;
    for (const QString& text : RandomTexts(5, 12000))
        QVERIFY(db.SQLExecute(u"INSERT INTO Passwords (Description, CategoryID) VALUES (?, ?)"_s, {text, category}));
    QVERIFY(db.Commit());
    SupPrefs::PutPref(u"CIdx"_s, u"0"_s);
    MainWindow* w = h.Restart();
    QCOMPARE(w->PasswordListBox->ListCount(), 12000);
    QVERIFY(SortMemory::KeptInAll() > 0);
    if (how == u"lock")
        w->EmptyLists();
    else
        App::Instance()->Event_Close();
    QCOMPARE(SortMemory::KeptInAll(), size_t(0));
}

QTEST_MAIN(TestListOrder)
#include "tst_list_order.moc"
