/*
 * Tests the About window: how dotted versions are formatted, the window's fixed texts, fonts and
 * size, and its two link labels. The links must hand their addresses to a Desktop recorder by
 * mouse, by Space and by an accessibility press. Escape and Return are checked from every place
 * the keyboard can be, and OK or the close box must destroy the window so that Instance builds a
 * new one. init installs a fresh recorder for each test; cleanup detaches it and deletes any
 * window still alive.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "controls/LinkLabel.h"
#include "core/AboutWindow.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "platform/Desktop.h"

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void versionFormat_data();
    void versionFormat();
    void windowShowsItsTexts();
    void linksHandTheAddressToTheDesktop();
    void linksLookLikeLinks();
    void linksByKeyboard_data();
    void linksByKeyboard();
    void escapeClosesReturnDoesNot_data();
    void escapeClosesReturnDoesNot();
    void okClosesAndTheNextUseBuildsAnew();
    void closeBoxCloses();

private:
    AboutWindow* ShowWindow();
    Desktop::Recorder recorder;
};

void TestAbout::init() {
    // A fresh recorder, so addresses from an earlier test are not counted.
    recorder = {};
    Desktop::SetRecorder(&recorder);
}

void TestAbout::cleanup() {
    Desktop::SetRecorder(nullptr);
    // Deleting it leaves the next test to start from a newly built window.
    QPointer<AboutWindow> window = AboutWindow::Instance();
    delete window;
}

AboutWindow* TestAbout::ShowWindow() {
    AboutWindow* window = AboutWindow::Instance();
    window->show();
    // Null when the window is never exposed; each caller checks with QVERIFY.
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

void TestAbout::versionFormat_data() {
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QString>("shown");
    // The build's own version must show as "1.00". The minor part is padded to two digits and the
    // third part is dropped: "2.5.0" gives "2.05", "4" gives "4.00", and a three-digit minor such
    // as 123 stays as it is.
    QTest::newRow("build version") << QStringLiteral(BRINDLECOVE_VERSION) << QStringLiteral("1.00");
    QTest::newRow("one-digit minor") << QStringLiteral("2.5.0") << QStringLiteral("2.05");
    QTest::newRow("two-digit minor") << QStringLiteral("2.12.3") << QStringLiteral("2.12");
    QTest::newRow("three-digit minor") << QStringLiteral("3.123") << QStringLiteral("3.123");
    QTest::newRow("major only") << QStringLiteral("4") << QStringLiteral("4.00");
}

void TestAbout::versionFormat() {
    QFETCH(QString, dotted);
    QFETCH(QString, shown);
    QCOMPARE(Globals::FormatVersion(dotted), shown);
}

void TestAbout::windowShowsItsTexts() {
    AboutWindow* window = AboutWindow::Instance();
    // A second Instance call returns the same object while the window lives.
    QCOMPARE(AboutWindow::Instance(), window);
    QCOMPARE(window->windowTitle(), QStringLiteral("About"));
    QCOMPARE(window->size(), QSize(401, 228));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);

    QCOMPARE(window->stProgramName->text(), QStringLiteral("Brindlecove Passwords"));
    QVERIFY(window->stProgramName->font().bold());
    QCOMPARE(window->stProgramName->font().pointSize(), 14);
    QCOMPARE(window->stVersion->text(), QStringLiteral("Version 1.00"));
    QCOMPARE(window->stCopyright->text(), QStringLiteral("Copyright \u00A9 2026 Brindlecove Software"));
    QCOMPARE(window->stEmail->text(), QStringLiteral("support@brindlecove.example"));
    QCOMPARE(window->stURL->text(), QStringLiteral("www.brindlecove.example"));
    for (QLabel* label :
         std::initializer_list<QLabel*>{window->stVersion, window->stCopyright, window->stEmail, window->stURL})
        QCOMPARE(label->font().pointSize(), 12);

    QCOMPARE(window->Canvas1->size(), QSize(48, 48));
    // Equal cache keys mean the same pixmap data, not merely a look-alike picture.
    QCOMPARE(window->Canvas1->pixmap().cacheKey(), App48().cacheKey());

    QCOMPARE(window->btnOk->text(), QStringLiteral("OK"));
    // OK is neither default nor auto-default, so Return cannot press it.
    QVERIFY(!window->btnOk->isDefault());
    QVERIFY(!window->btnOk->autoDefault());
}

void TestAbout::linksHandTheAddressToTheDesktop() {
    AboutWindow* window = ShowWindow();
    QVERIFY(window);
    QTest::mouseClick(window->stEmail, Qt::LeftButton);
    QTest::mouseClick(window->stURL, Qt::LeftButton);
    QTest::mouseClick(window->stCopyright, Qt::LeftButton);  // not a link
    // Only the two links record anything, in click order, and the window stays open.
    QCOMPARE(recorder.urls, QStringList({"mailto:support@brindlecove.example", "https://www.brindlecove.example"}));
    QVERIFY(window->isVisible());
}

void TestAbout::linksLookLikeLinks() {
    AboutWindow* window = AboutWindow::Instance();
    QCOMPARE(window->stEmail->toolTip(), QStringLiteral("Open default email application to compose an email"));
    QCOMPARE(window->stURL->toolTip(), QStringLiteral("Open default web browser and go to applications' website"));
    for (QLabel* link : {window->stEmail, window->stURL}) {
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    QCOMPARE(window->stCopyright->cursor().shape(), Qt::ArrowCursor);
}

// Tab goes to the mail address, the web site, then OK; the link with the
// keyboard opens with Space alone (Return and Enter belong to the window,
// where they do nothing), and a screen reader hears a link it can press.
void TestAbout::linksByKeyboard_data() {
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Return") << QKeyCombination(Qt::Key_Return) << false;
    QTest::newRow("Enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter) << false;
    QTest::newRow("Space") << QKeyCombination(Qt::Key_Space) << true;
    QTest::newRow("a letter") << QKeyCombination(Qt::Key_A) << false;
    QTest::newRow("Ctrl+Return") << QKeyCombination(Qt::ControlModifier, Qt::Key_Return) << false;
}

void TestAbout::linksByKeyboard() {
    QFETCH(QKeyCombination, key);
    QFETCH(bool, opens);
    AboutWindow* window = ShowWindow();
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QStringList expected;
    QStringList visited;
    for (LinkLabel* link : {window->stEmail, window->stURL}) {
        // Each round starts from OK: one Tab reaches the mail link, and a second reaches the web
        // link.
        window->btnOk->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (link == window->stURL)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        QTest::keyClick(link, key.key(), key.keyboardModifiers());
        if (opens)
            expected << (link == window->stEmail ? QStringLiteral("mailto:support@brindlecove.example")
                                                 : QStringLiteral("https://www.brindlecove.example"));
    }
    // From the web link, Tab comes back round to OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->btnOk);
    QCOMPARE(recorder.urls, expected);
    QVERIFY(window->isVisible());

    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(window->stURL);
    QCOMPARE(described->role(), QAccessible::Link);
    QCOMPARE(described->text(QAccessible::Name), QStringLiteral("www.brindlecove.example"));
    QVERIFY(described->state().focusable);
    // Cleared so that only the accessibility press is counted.
    recorder.urls.clear();
    described->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // QTRY_COMPARE waits, because the press may land after doAction returns.
    QTRY_COMPARE(recorder.urls, QStringList({"https://www.brindlecove.example"}));
}

// The window opens with OK holding the keyboard. Escape closes the window
// wherever the keyboard is, as in every dialog; Return neither closes it
// nor opens a link, wherever the keyboard is.
void TestAbout::escapeClosesReturnDoesNot_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
}

void TestAbout::escapeClosesReturnDoesNot() {
    QFETCH(int, key);
    QFETCH(bool, closes);
    // "stEmail" and "stURL" are found by object name and take the keyboard. "as it opens" matches
    // no child, so the key goes to OK, and "window" sends it to the window itself.
    for (const char* at : {"as it opens", "stEmail", "stURL", "window"}) {
        QPointer<AboutWindow> window = ShowWindow();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), window->btnOk);
        QWidget* target = QApplication::focusWidget();
        if (QWidget* link = window->findChild<QWidget*>(QLatin1String(at))) {
            link->setFocus();
            target = link;
        } else if (qstrcmp(at, "window") == 0) {
            target = window;
        }
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY2(window->isVisible() == !closes, at);
        // Flushing deferred deletes lets the QPointer show whether closing destroyed the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(window.isNull(), closes);
        // When the window is already gone the QPointer is null and this delete does nothing.
        delete window;  // the next round opens it afresh
    }
    // No key, from any starting place, opened a link.
    QVERIFY(recorder.urls.isEmpty());
}

void TestAbout::okClosesAndTheNextUseBuildsAnew() {
    QPointer<AboutWindow> window = ShowWindow();
    QVERIFY(window);
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    // Destruction is deferred, so the check retries until the pointer clears.
    QTRY_VERIFY(!window);  // destroyed on close

    AboutWindow* again = AboutWindow::Instance();
    QVERIFY(again);
    // The rebuilt window shows its texts again.
    QCOMPARE(again->stVersion->text(), QStringLiteral("Version 1.00"));
}

void TestAbout::closeBoxCloses() {
    QPointer<AboutWindow> window = ShowWindow();
    QVERIFY(window);
    // close() returns true when the window accepts closing.
    QVERIFY(window->close());
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
