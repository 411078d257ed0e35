// The main window's frame: start-up geometry, headings, remembered
// selections, hiding by close box and keys, minimising, reopening, quitting.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/CommandEffects.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "controls/Splitview.h"
#include "core/MenuBar1.h"
#include "core/Toolbar1.h"
#include "security/LogInWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

class TestMainWindowFrame : public QObject {
    Q_OBJECT

private:
    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void defaultGeometryAndHeadings();
    void storedGeometry_data();
    void storedGeometry();
    void categoryWidth_data();
    void categoryWidth();
    void selectionsSurviveARestart();
    void startFillsTheEntryListOnce_data();
    void startFillsTheEntryListOnce();
    void noRememberedSelection();
    void closeBoxHidesAndReopenShows();
    void hideKeys_data();
    void hideKeys();
    void minimise_data();
    void minimise();
    void savingWhileLoggingInKeepsGeometry();
    void quitStoresEmptySelections();
    void splitViewAnswers();
};

void TestMainWindowFrame::defaultGeometryAndHeadings() {
    MainWindowHarness h;
    MainWindow* w = h.Start();
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The expected corner truncates the half-difference: with a 1920 x 1040 available area at
    // (0,0), x = int(960 - 240) = 720 and y = int(520 - 163.5) = 356, both offset by the available
    // area's corner.
    QCOMPARE(w->size(), QSize(480, 327));
    // The window's opening centres the 517 x 344 window; showing it centres the 480 x 327 one.
    QCOMPARE(w->pos(), QPoint(Available().left() + int(Available().width() / 2.0 - 480 / 2.0),
                              Available().top() + int(Available().height() / 2.0 - 327 / 2.0)));
    QCOMPARE(w->CategoryListBox->width(), 160);
    QCOMPARE(w->CategoryListBox->Heading(0), QStringLiteral("Categories"));
    QCOMPARE(w->PasswordListBox->Heading(0), QStringLiteral("Passwords"));
    QVERIFY(w->Splitview1->Vertical());
    // With the split set vertical, the entry list sits to the right of the category list, starting
    // past the category list's right edge rather than below it.
    QVERIFY(w->PasswordListBox->x() > w->CategoryListBox->x() + w->CategoryListBox->width());
    QCOMPARE(MenuBar1::Instance()->FindItem(QStringLiteral("miAbout"))->text(),
             QStringLiteral("&About Brindlecove Passwords"));
    // The entry list allows extended multi-row selection, while the category list allows only one
    // row at a time.
    QCOMPARE(w->PasswordListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(w->CategoryListBox->selectionMode(), QAbstractItemView::SingleSelection);
    // Each activation sets the title again.
    QWidget other;
    // Another window has to take activation first, so the harness's Activate produces a real
    // activation of the main window rather than a no-op.
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Overwriting the title before reactivating shows the title is set again on activation, not
    // merely left over from start-up.
    w->setWindowTitle(QStringLiteral("Untitled"));
    QVERIFY(h.Activate());
    // QTRY_COMPARE polls because activation and the title change arrive through the event loop,
    // not during Activate itself.
    QTRY_COMPARE(w->windowTitle(), QStringLiteral("Brindlecove Passwords"));
}

// Each row's stored strings are written verbatim as the four prefs; in the expected rectangle, -2
// and -3 stand for the available width and height and -4 for the tool bar's preferred width, all
// resolved in storedGeometry.
void TestMainWindowFrame::storedGeometry_data() {
    QTest::addColumn<QStringList>("stored");  // prefX, prefY, prefW, prefH
    // Relative to the available area; x/y -1 = centred, x -5 / y -6 = ending at its right / bottom edge.
    QTest::addColumn<QRect>("expected");
    QTest::newRow("kept") << QStringList{"50", "60", "600", "400"} << QRect(50, 60, 600, 400);
    QTest::newRow("zero corner kept") << QStringList{"0", "0", "500", "200"} << QRect(0, 0, 500, 200);
    // A negative left is centred rather than clamped to 0, while the valid top of 10 is kept as
    // stored.
    QTest::newRow("negative left centred") << QStringList{"-20", "10", "500", "200"} << QRect(-1, 10, 500, 200);
    QTest::newRow("left past the screen centred")
        << QStringList{"50000", "10", "500", "200"} << QRect(-1, 10, 500, 200);
    // An oversized width falls back to 480, the default width, not to the available width; the
    // next row does the same with 327 for height.
    QTest::newRow("too wide gives 480") << QStringList{"5", "5", "50000", "200"} << QRect(5, 5, 480, 200);
    QTest::newRow("too high gives 327") << QStringList{"5", "5", "500", "50000"} << QRect(5, 5, 500, 327);
    // Text that is not a number reads as 0 for x and y, so the window sits at the available area's
    // corner.
    QTest::newRow("not numbers read as 0") << QStringList{"abc", "x", "500", "200"} << QRect(0, 0, 500, 200);
    // Fractions are truncated, not rounded: 12.9 gives 12 and 500.7 gives 500.
    QTest::newRow("fraction dropped") << QStringList{"12.9", "7.2", "500.7", "200"} << QRect(12, 7, 500, 200);
    // Narrower than the tool bar's buttons (a size kept from smaller text):
    // as wide as they need ("T" stands for that width).
    QTest::newRow("narrower than the tool bar grows to it")
        << QStringList{"5", "5", "300", "200"} << QRect(5, 5, -4, 200);
    // "W" and "H" stand for the available width and height, in the stored text and the expected rectangle.
    QTest::newRow("size equal to the available area kept") << QStringList{"0", "0", "W", "H"} << QRect(0, 0, -2, -3);
    // A place that would leave part of the window off the screen moves in;
    // "W-100" is 100 less than the available width.
    QTest::newRow("corner equal to the available size moved in")
        << QStringList{"W", "H", "500", "200"} << QRect(-5, -6, 500, 200);
    // With a 1920-wide area, "W-100" stores 1820; a 500-wide window there would overflow, so x
    // becomes 1920 minus the frame's width.
    QTest::newRow("partly off the bottom right moved in")
        << QStringList{"W-100", "H-50", "500", "200"} << QRect(-5, -6, 500, 200);
    QTest::newRow("ending at the bottom right edge kept")
        << QStringList{"W-500", "H-200", "500", "200"} << QRect(-5, -6, 500, 200);
    // A window as high as the available area cannot start at y 40 without overflowing, so its top
    // moves to 0 while its height is kept.
    QTest::newRow("as high as the available area moves to its top")
        << QStringList{"5", "40", "500", "H"} << QRect(5, 0, 500, -3);
}

void TestMainWindowFrame::storedGeometry() {
    QFETCH(QStringList, stored);
    QFETCH(QRect, expected);
    MainWindowHarness h;
    const char* keys[] = {"prefX", "prefY", "prefW", "prefH"};
    // Text starting with W or H becomes that available dimension plus the integer after the
    // letter: "W" adds toInt of an empty string, 0, and "H-50" gives height - 50. Any other text,
    // including "abc", passes through unchanged.
    const auto available = [](QString text) {
        if (!text.startsWith(u'W') && !text.startsWith(u'H'))
            return text;
        return QString::number((text.startsWith(u'W') ? Available().width() : Available().height()) +
                               text.mid(1).toInt());
    };
    for (int i = 0; i < 4; ++i)
        SupPrefs::PutPref(QString::fromLatin1(keys[i]), available(stored[i]));
    MainWindow* w = h.Start();
    const int toolBar = w->Toolbar11->sizeHint().width();
    // The bounds keep the rows meaningful: above 300 so the 300-wide row really has to grow to the
    // tool bar, and at most 480 so the grown width never exceeds the default.
    QVERIFY(toolBar > 300 && toolBar <= 480);
    const auto resolve = [toolBar](int value) {
        return value == -2 ? Available().width() : value == -3 ? Available().height() : value == -4 ? toolBar : value;
    };
    // Size is resolved before position because the centring below uses the resolved width.
    expected.setSize(QSize(resolve(expected.width()), resolve(expected.height())));
    // pos() is the frame's corner: the frame ends at the edge.
    const QSize frame = w->frameGeometry().size();
    expected.moveTopLeft(QPoint(expected.x() == -5 ? Available().width() - frame.width() : resolve(expected.x()),
                                expected.y() == -6 ? Available().height() - frame.height() : resolve(expected.y())));
    QCOMPARE(w->size(), expected.size());
    // Centred on the size the window has when the show-and-fill steps place it.
    const int left = expected.x() >= 0 ? expected.x() : int(Available().width() / 2.0 - expected.width() / 2.0);
    QCOMPARE(w->pos(), Available().topLeft() + QPoint(left, expected.y()));
}

// With a 600-wide window, a stored width survives only when it is a number above 0 and below 600;
// everything else, including 600 itself, gives 200.
void TestMainWindowFrame::categoryWidth_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");  // with a 600-wide window
    QTest::newRow("kept") << "150" << 150;
    QTest::newRow("zero") << "0" << 200;
    QTest::newRow("negative") << "-5" << 200;
    QTest::newRow("empty") << "" << 200;
    QTest::newRow("not a number") << "abc" << 200;
    QTest::newRow("window width") << "600" << 200;
    QTest::newRow("wider than the window") << "900" << 200;
    QTest::newRow("window width less one") << "599" << 599;
}

// The width the window's opening gives the category list, before any layout.
void TestMainWindowFrame::categoryWidth() {
    QFETCH(QString, stored);
    QFETCH(int, expected);
    // Only a fresh prefs home is made, with no harness start, so the window built by Instance()
    // shows just what its construction sets.
    TestHome home;
    SupPrefs::PutPref(QStringLiteral("prefW"), QStringLiteral("600"));
    SupPrefs::PutPref(QStringLiteral("CatWidth"), stored);
    MainWindow* w = MainWindow::Instance();
    QCOMPARE(w->CategoryListBox->width(), expected);
    // The window obtained here is deleted by the test itself.
    delete w;
}

void TestMainWindowFrame::selectionsSurviveARestart() {
    MainWindowHarness h;
    MainWindow* w = h.Start();
    const qint64 banking = h.AddCategory(QStringLiteral("Banking"));
    h.AddCategory(QStringLiteral("Work"));
    h.AddCategory(QStringLiteral("Alpha"));
    for (const char* name : {"Savings", "Current", "Loan"})
        h.AddEntry(banking, QString::fromLatin1(name));
    // Categories are listed sorted, so index 1 is Banking; likewise index 2 of its entries is
    // Savings.
    w->UpdateCategoryList(1);  // Alpha, Banking, Work
    w->UpdatePasswordList(2);  // Current, Loan, Savings
    QCOMPARE(w->PasswordListBox->Cell(2, 0), QStringLiteral("Savings"));
    w->move(Available().topLeft() + QPoint(40, 30));
    w->resize(620, 410);
    QVERIFY(h.Activate());

    // Ctrl+W hides the window and stores both list indices as text in the prefs.
    QTest::keyClick(w->PasswordListBox, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("CIdx")), QStringLiteral("1"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("PIdx")), QStringLiteral("2"));

    w = h.Restart();
    QVERIFY(w->isVisible());
    // Restart restores the size and position stored at hiding, relative to the available area's
    // corner.
    QCOMPARE(w->size(), QSize(620, 410));
    QCOMPARE(w->pos(), Available().topLeft() + QPoint(40, 30));
    QCOMPARE(w->CategoryListBox->ListIndex(), 1);
    // With a category selected, the entry list's heading gets " - " and the category's name
    // appended.
    QCOMPARE(w->PasswordListBox->Heading(0), QStringLiteral("Passwords - Banking"));
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), (QStringList{"Current", "Loan", "Savings"}));
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{2});
    // After the restart the closed flag reads false again, although Ctrl+W sets it in hideKeys.
    QCOMPARE(h.app->WasClosed, false);
}

void TestMainWindowFrame::startFillsTheEntryListOnce_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QString();
    QTest::newRow("with a master password") << QStringLiteral("Copper Kettle 3");
}

// A big category remembered at start costs one fill of the entry list, not
// one for the category's selection and another for the remembered row.
void TestMainWindowFrame::startFillsTheEntryListOnce() {
    QFETCH(QString, key);
    TestHome home;
    QVERIFY(QDir().mkpath(home.PrefsFolder()));
    {
        TestDatabase data(home.DatabasePath(), key);
        data.AddCategory(QStringLiteral("Alpha"));
        const qint64 big = data.AddCategory(QStringLiteral("Big"));
        for (int i = 0; i < 50; ++i)
            data.AddEntry(big, QStringLiteral("Entry %1").arg(i));
    }
    App* app = home.MakeApp();
    SupPrefs::PutPref(QStringLiteral("Master"), key.isEmpty() ? QStringLiteral("False") : QStringLiteral("True"));
    // Category index 1 is Big, since Alpha sorts first; entry index 7 is within its 50 rows.
    SupPrefs::PutPref(QStringLiteral("CIdx"), QStringLiteral("1"));
    SupPrefs::PutPref(QStringLiteral("PIdx"), QStringLiteral("7"));
    ModalDriver driver;
    // Only with a master password is the login prompt expected; the driver types the key and
    // clicks OK, and any other modal lands in driver.unexpected.
    if (!key.isEmpty())
        driver.Expect<LogInWindow>([&key](LogInWindow* prompt) {
            prompt->edPassword->setText(key);
            prompt->btnOk->click();
        });
    // Built before the start, as the program does.
    std::unique_ptr<MainWindow> w(MainWindow::Instance());
    const QAbstractItemModel* rows = w->PasswordListBox->model();
    int fills = 0;
    int before = rows->rowCount();
    // A fill counts only on a change from empty to non-empty: one reset to 50 rows gives 1, while
    // a clear followed by a second fill drops before to 0 through rowsRemoved and then counts 2.
    const auto count = [&] {
        if (before == 0 && rows->rowCount() > 0)
            ++fills;
        before = rows->rowCount();
    };
    // The counters are connected before Event_Open so every change made during start-up is seen.
    connect(rows, &QAbstractItemModel::modelReset, this, count);
    connect(rows, &QAbstractItemModel::rowsInserted, this, count);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, count);
    app->Event_Open();
    QVERIFY(driver.unexpected.isEmpty());
    QVERIFY(w->isVisible());
    QCOMPARE(w->PasswordListBox->ListCount(), 50);
    QCOMPARE(w->PasswordListBox->ListIndex(), 7);
    QCOMPARE(fills, 1);
}

void TestMainWindowFrame::noRememberedSelection() {
    MainWindowHarness h;
    h.Start();
    const qint64 id = h.AddCategory(QStringLiteral("Banking"));
    h.AddEntry(id, QStringLiteral("Savings"));
    // Index -1 in both prefs means no remembered selection, so nothing is selected and the entry
    // list stays empty with the plain heading.
    SupPrefs::PutPref(QStringLiteral("CIdx"), QStringLiteral("-1"));
    SupPrefs::PutPref(QStringLiteral("PIdx"), QStringLiteral("-1"));
    MainWindow* w = h.Restart();
    QCOMPARE(w->CategoryListBox->ListCount(), 1);
    QCOMPARE(w->CategoryListBox->SelCount(), 0);
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
    QCOMPARE(w->PasswordListBox->Heading(0), QStringLiteral("Passwords"));
}

void TestMainWindowFrame::closeBoxHidesAndReopenShows() {
    MainWindowHarness h;
    MainWindow* w = h.Start();
    h.AddCategory(QStringLiteral("Banking"));
    w->UpdateCategoryList(0);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->move(Available().topLeft() + QPoint(33, 44));

    // close() returning false means the close event was refused, yet the window is hidden and the
    // single instance survives.
    QVERIFY(!w->close());  // the close is cancelled: the window only hides
    QVERIFY(!w->isVisible());
    QVERIFY(MainWindow::Exists());
    QVERIFY(h.app->WasClosed);
    // The stored position is relative to the available area: moving to its corner plus (33, 44)
    // stores "33" and "44".
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("prefX")), QStringLiteral("33"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("prefY")), QStringLiteral("44"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("prefW")), QString::number(w->width()));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("CatWidth")), QString::number(w->CategoryListBox->width()));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("CIdx")), QStringLiteral("0"));
    // No entry was selected, so the stored entry index is -1.
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("PIdx")), QStringLiteral("-1"));

    // The event handled here shows the hidden window again, with its list contents and position
    // unchanged.
    QVERIFY(h.app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")));
    QVERIFY(w->isVisible());
    QCOMPARE(MainWindow::Instance(), w);
    QCOMPARE(w->CategoryListBox->ListCount(), 1);
    QCOMPARE(w->pos(), Available().topLeft() + QPoint(33, 44));
}

void TestMainWindowFrame::hideKeys_data() {
    QTest::addColumn<QString>("target");  // "category", "entries", "window"
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selectEntry");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("dialog");  // that the key opens, if any
    const int ctrl = Qt::ControlModifier;
    // The columns are the widget receiving the key, the key, its modifiers, whether an entry is
    // selected first, whether the window ends hidden, and the dialog the key opens.
    QTest::newRow("Ctrl+W in the entry list") << "entries" << int(Qt::Key_W) << ctrl << true << true << "";
    QTest::newRow("Ctrl+W in the category list") << "category" << int(Qt::Key_W) << ctrl << false << true << "";
    QTest::newRow("Ctrl+W at the window") << "window" << int(Qt::Key_W) << ctrl << false << true << "";
    // With Shift added, Ctrl+M hides even while an entry is selected, because it does not match
    // the Move shortcut.
    QTest::newRow("Ctrl+Shift+M") << "entries" << int(Qt::Key_M) << int(ctrl | Qt::ShiftModifier) << true << true << "";
    QTest::newRow("Ctrl+M, nothing to move") << "entries" << int(Qt::Key_M) << ctrl << false << true << "";
    // While Move is enabled its shortcut takes Ctrl+M before any key handler.
    QTest::newRow("Ctrl+M, entry selected") << "entries" << int(Qt::Key_M) << ctrl << true << false << "MoveToWindow";
    // Keys without Control neither hide the window nor open anything.
    QTest::newRow("W alone") << "window" << int(Qt::Key_W) << 0 << false << false << "";
    QTest::newRow("M alone") << "window" << int(Qt::Key_M) << 0 << false << false << "";
}

void TestMainWindowFrame::hideKeys() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, selectEntry);
    QFETCH(bool, hidden);
    QFETCH(QString, dialog);
    MainWindowHarness h;
    ModalDriver driver;
    MainWindow* w = h.Start();
    const qint64 id = h.AddCategory(QStringLiteral("Banking"));
    h.AddCategory(QStringLiteral("Work"));
    h.AddEntry(id, QStringLiteral("Savings"));
    w->UpdateCategoryList(0);
    w->UpdatePasswordList(selectEntry ? 0 : -1);
    QVERIFY(h.Activate());
    QWidget* receiver = target == "category"  ? static_cast<QWidget*>(w->CategoryListBox)
                        : target == "entries" ? static_cast<QWidget*>(w->PasswordListBox)
                                              : static_cast<QWidget*>(w);
    // Focus is set explicitly so the key event goes to the chosen widget, exercising each widget's
    // key handling.
    receiver->setFocus();
    // seen records the dialogs that open during the key press; its list is compared with the row's
    // dialog at the end.
    CommandEffects seen(driver, w, nullptr, 1);
    QTest::keyClick(receiver, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(!w->isVisible(), hidden);
    QCOMPARE(h.app->WasClosed, hidden);
    if (hidden)
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("PIdx")), QString::number(selectEntry ? 0 : -1));
    QCOMPARE(seen.Seen(), dialog.isEmpty() ? QStringList() : QStringList{dialog});
}

void TestMainWindowFrame::minimise_data() {
    QTest::addColumn<QString>("master");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("hidden");
    // Minimising hides the window only when the Master pref reads true and the database is really
    // encrypted; the lower-case spelling counts as true.
    QTest::newRow("lower-case true with a key") << "true" << true << true;
    QTest::newRow("True without a key") << "True" << false << false;
    QTest::newRow("False with a key") << "False" << true << false;
}

void TestMainWindowFrame::minimise() {
    QFETCH(QString, master);
    QFETCH(bool, encrypted);
    QFETCH(bool, hidden);
    MainWindowHarness h;
    MainWindow* w = h.Start();
    SupPrefs::PutPref(QStringLiteral("Master"), master);
    if (encrypted)
        QVERIFY(h.app->DB->Encrypt(QStringLiteral("not a real password")));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->showMinimized();
    // The fixed wait lets the minimise be processed first; otherwise, in rows expecting a visible
    // window, QTRY_COMPARE would pass at once before anything happened.
    QTest::qWait(50);
    QTRY_COMPARE(w->isHidden(), hidden);
    QCOMPARE(h.app->WasClosed, hidden);
    if (hidden) {
        QVERIFY(!w->isMinimized());  // a reopen shows a normal window
        // Hiding on minimise also stores the geometry prefs.
        QVERIFY(!SupPrefs::GetPref(QStringLiteral("prefX")).isEmpty());
    }
}

void TestMainWindowFrame::savingWhileLoggingInKeepsGeometry() {
    MainWindowHarness h;
    MainWindow* w = h.Start();
    SupPrefs::PutPref(QStringLiteral("prefX"), QStringLiteral("7"));
    // While LoggingIn is set, SavePositions leaves prefX at its earlier 7, and both the CIdx pref
    // and the app's cidx read -1.
    h.app->LoggingIn = true;
    w->move(Available().topLeft() + QPoint(99, 99));
    w->SavePositions();
    // The flag is cleared before any check, so a failing check cannot leave the app in the
    // logging-in state.
    h.app->LoggingIn = false;
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("prefX")), QStringLiteral("7"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("CIdx")), QStringLiteral("-1"));
    QCOMPARE(h.app->cidx, -1);
}

void TestMainWindowFrame::quitStoresEmptySelections() {
    MainWindowHarness h;
    MainWindow* w = h.Start();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    h.app->Quit();
    QVERIFY(h.app->IsQuitting());
    QVERIFY(h.app->WasClosed);
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("CIdx")), QStringLiteral("-1"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("PIdx")), QStringLiteral("-1"));
    // Quitting a fresh start stores empty selections (-1) and the default width of 480.
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("prefW")), QStringLiteral("480"));
}

void TestMainWindowFrame::splitViewAnswers() {
    MainWindowHarness h;
    MainWindow* w = h.Start();
    QVERIFY(w->Splitview1_CanCollapseSubview(w->CategoryListBox));
    QVERIFY(w->Splitview1_CanCollapseSubview(w->PasswordListBox));
    QVERIFY(!w->Splitview1_CanCollapseSubview(w->Toolbar11));
    int size = 0;
    // The minimum size comes back through the out parameter, and the return value says whether one
    // applies.
    QVERIFY(w->Splitview1_MinSizeOfSubview(w->PasswordListBox, size));
    QCOMPARE(size, 120);
    // Only the two lists are subviews, in that order; the tool bar is outside the split.
    QCOMPARE(w->Splitview1->Subviews(), (QList<QWidget*>{w->CategoryListBox, w->PasswordListBox}));
}

QTEST_MAIN(TestMainWindowFrame)
#include "tst_mainwindow_window.moc"
