// The keyboard as a screen reader hears it, over the accessibility bus: a
// client of the bus (as Orca is) reads which rows of a list are selected
// after the key sequences that once went wrong (a Shift range after
// type-to-select, the program's own selection or a click; the keys that
// select when nothing is), and hears where Tab takes the keyboard in the
// entry editor, the password generator and Change master password: each
// control it lands on has a name, and the round follows the layout, top to
// bottom and left to right. A row taken out of a list leaves the objects of
// the other rows' headers a client holds on their rows, and the bar between
// the main window's lists is heard with its place as its value, also as the
// keyboard moves it. Runs under openbox, in a session bus of its own.
#include "controls/AccessibleApplication.h"
#include "controls/SplitBar.h"
#include "editing/GenerateWindow.h"
#include "editing/PasswordWindow.h"
#include "mainwindow/MainWindow.h"
#include "security/ChangeMasterWindow.h"
#include "support/AtspiClient.h"
#include "support/MainWindowHarness.h"
#include "support/ReadingOrder.h"
#include "support/ShownList.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

// X11 last: its macros clash with names in the Qt headers.
#include "xtst_support.h"

#include <X11/keysym.h>

using Builder = std::function<QWidget*()>;
Q_DECLARE_METATYPE(Builder)

class TestKeyboardOverAtspi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listSelectionAsRead_data();
    void listSelectionAsRead();
    void tabRoundAsHeard_data();
    void tabRoundAsHeard();
    void rowRemovedAsRead();
    void splitBarValueAsHeard();

private:
    // The object that took the keyboard last, once every event the program
    // sent before this call has come in.
    AtspiObject LastFocused();
    AtspiObject Application() { return client_.Application(QCoreApplication::applicationPid()); }

    xtst::WindowManager wm_;
    AccessibilityBus bus_;
    AtspiClient client_;
};

void TestKeyboardOverAtspi::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
    QVERIFY2(bus_.Start(&why), qPrintable(why));
    QVERIFY(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000));
    QVERIFY2(client_.Connect(&why), qPrintable(why));
    QVERIFY2(client_.RecordObjectEvents(&why), qPrintable(why));
    QVERIFY(QTest::qWaitFor([this] { return !Application().IsNull(); }, 30000));
}

AtspiObject TestKeyboardOverAtspi::LastFocused() {
    // A call and its answer: the program's events sent before the answer
    // have come in before it.
    client_.Name(Application());
    return client_.focused.value(client_.focused.size() - 1);
}

void TestKeyboardOverAtspi::listSelectionAsRead_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");

    const int several = QAbstractItemView::ExtendedSelection;
    const int one = QAbstractItemView::SingleSelection;
    const int rows = ShownList::kRows;
    // A Shift range starts at the current row, wherever it came from.
    QTest::newRow("Shift+Down after type-to-select")
        << several << rows << "click:5 Down type:m Shift+Down" << ShownList::Rows(12, 13) << 13;
    QTest::newRow("Shift+Up after the program's selection")
        << several << rows << "click:5 select:20 Shift+Up" << ShownList::Rows(19, 20) << 19;
    QTest::newRow("Shift+click after type-to-select")
        << several << rows << "click:30 type:c shift-click:4" << ShownList::Rows(2, 4) << 4;
    // With nothing selected, the keys select.
    QTest::newRow("Down with no current row") << one << rows << "refill Down" << QList<int>{0} << 0;
    QTest::newRow("End, nothing selected")
        << several << rows << "select:3 unselect End" << QList<int>{rows - 1} << rows - 1;
    QTest::newRow("Space, nothing selected") << one << rows << "select:7 unselect Space" << QList<int>{7} << 7;
    QTest::newRow("Home on a single row") << one << 1 << "select:0 unselect Home" << QList<int>{0} << 0;
}

// What a screen reader reads of the list: the table's selected rows, the
// selected state of the cells in and beside them, and the row that has the
// keyboard.
void TestKeyboardOverAtspi::listSelectionAsRead() {
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(QString, steps);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    ShownList shown(QAbstractItemView::SelectionMode(mode), count);
    shown.list.setAccessibleName(QStringLiteral("Rows read over the bus"));
    QVERIFY(shown.Ready());
    QVERIFY(shown.Run(steps));
    QCOMPARE(shown.SelectedRows(), selected);

    const AtspiObject table = client_.Find(Application(), QStringLiteral("table"), shown.list.accessibleName());
    QVERIFY(!table.IsNull());
    QList<int> read = client_.SelectedRows(table);
    std::sort(read.begin(), read.end());
    QCOMPARE(read, selected);
    for (int row = selected.first() - 1; row <= selected.last() + 1; ++row) {
        if (row < 0 || row >= count)
            continue;
        const AtspiObject cell = client_.Cell(table, row, 0);
        QVERIFY(!cell.IsNull());
        QCOMPARE(client_.Name(cell), ShownList::RowName(row));
        QVERIFY2(client_.Has(cell, AtspiClient::Selected) == selected.contains(row), qPrintable(QString::number(row)));
    }
    QVERIFY(client_.Has(client_.Cell(table, current, 0), AtspiClient::Focused));
}

void TestKeyboardOverAtspi::tabRoundAsHeard_data() {
    QTest::addColumn<Builder>("build");
    QTest::newRow("entry editor") << Builder([] { return PasswordWindow::Instance(); });
    QTest::newRow("password generator") << Builder([] { return GenerateWindow::Instance(); });
    QTest::newRow("change master password") << Builder([] { return ChangeMasterWindow::Instance(); });
}

// Tab pressed on the keyboard goes once round the window: each control the
// screen reader hears take the keyboard has a name, and their places on the
// screen, in the order heard, follow the reading order.
void TestKeyboardOverAtspi::tabRoundAsHeard() {
    QFETCH(Builder, build);
    MainWindowHarness harness;
    harness.Start();
    QPointer<QWidget> window(build());
    // Every control takes the keyboard, as each does in some use.
    for (QWidget* control : window->findChildren<QWidget*>())
        control->setEnabled(true);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(QApplication::focusWidget());

    QList<std::pair<QString, QRect>> round;
    QList<AtspiObject> heard;
    QStringList unnamed;
    for (int presses = 0; presses < 60; ++presses) {
        const qsizetype before = client_.focused.size();
        QWidget* had = QApplication::focusWidget();
        Display* display = xtst::TestDisplay();
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Tab), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Tab), False, CurrentTime);
        XSync(display, False);
        QVERIFY2(QTest::qWaitFor([&] { return QApplication::focusWidget() != had; }, 10000), "Tab moved nothing");
        QVERIFY2(QTest::qWaitFor([&] { return client_.focused.size() > before; }, 10000),
                 "the screen reader heard no focus change");
        const AtspiObject object = LastFocused();
        if (heard.contains(object))
            break;  // round
        heard << object;
        const QString name = client_.Name(object);
        const QString described = name + QStringLiteral(" (") + client_.RoleName(object) + QLatin1Char(')');
        if (name.trimmed().isEmpty())
            unnamed << described;
        round.append({described, client_.Extents(object)});
    }
    delete window.data();
    QVERIFY2(round.size() >= 3, "Tab went round fewer than three controls");
    QVERIFY2(unnamed.isEmpty(),
             qPrintable(QStringLiteral("heard without a name: ") + unnamed.join(QStringLiteral(", "))));
    const QString fault = ReadingOrder::Fault(round);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Qt makes an object for each row's header of a list as a client asks for
// it, and moves or drops them when rows go: once, so that the headers left
// stay the objects they were, each on its row.
void TestKeyboardOverAtspi::rowRemovedAsRead() {
    constexpr int kRows = 6;
    constexpr int kRemoved = 2;
    ShownList shown(QAbstractItemView::SingleSelection, kRows);
    QVERIFY(shown.Ready());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&shown.list);
    QList<QAccessible::Id> headers;
    for (int child = 0; child < table->childCount(); ++child)
        if (QAccessibleInterface* object = table->child(child); object->role() == QAccessible::RowHeader)
            headers << QAccessible::uniqueId(object);
    QCOMPARE(headers.size(), kRows);
    const int perRow = table->childCount() / (kRows + 1);  // the column headers' row first

    shown.list.RemoveRow(kRemoved);
    for (int row = 0; row < kRows; ++row) {
        QAccessibleInterface* header = QAccessible::accessibleInterface(headers.at(row));
        if (row == kRemoved) {
            QVERIFY(!header);
            continue;
        }
        QVERIFY2(header, qPrintable(QStringLiteral("the header of row %1 went").arg(row)));
        const int now = row < kRemoved ? row : row - 1;
        QCOMPARE(table->indexOfChild(header), (now + 1) * perRow);
    }
}

// The bar between the categories and the entries: a separator whose value
// is where it stands, from the least to the most it may go; each move of
// the keyboard's is told as a new value.
void TestKeyboardOverAtspi::splitBarValueAsHeard() {
    MainWindowHarness harness;
    harness.Start();
    MainWindow* window = harness.window;
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* bar = window->findChild<SplitBar*>();
    QVERIFY(bar);
    bar->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return bar->hasFocus(); }, 10000));
    const QString name = QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name);
    const AtspiObject heard = client_.Find(Application(), QStringLiteral("separator"), name);
    QVERIFY(!heard.IsNull());
    QCOMPARE(client_.Value(heard, QStringLiteral("CurrentValue")), double(bar->Position()));
    QCOMPARE(client_.Value(heard, QStringLiteral("MinimumValue")), double(bar->Minimum()));
    QCOMPARE(client_.Value(heard, QStringLiteral("MaximumValue")), double(bar->Maximum()));

    client_.events.clear();
    const int from = bar->Position();
    Display* display = xtst::TestDisplay();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Right), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Right), False, CurrentTime);
    XSync(display, False);
    QVERIFY(QTest::qWaitFor([&] { return bar->Position() != from; }, 10000));
    client_.Name(Application());
    bool told = false;
    for (const AtspiClient::ObjectEvent& event : std::as_const(client_.events))
        told = told || (event.object == heard && event.detail == QLatin1String("accessible-value"));
    QVERIFY(told);
    QCOMPARE(client_.Value(heard, QStringLiteral("CurrentValue")), double(bar->Position()));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The test's own windows are read: its bridge joins the accessibility
    // bus the test starts after the application.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    AccessibleApplication app(argc, argv);
    TestKeyboardOverAtspi test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_a11y_keyboard.moc"
