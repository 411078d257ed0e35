// Every window has a visible title bar on Linux: each says what it is for,
// from the moment it is built, and the main window carries the program's icon.
#include "core/App.h"
#include "core/NotifyBoxWindow.h"
#include "core/NotifyWindow.h"
#include "core/Pictures.h"
#include "core/YesNoWindow.h"
#include "mainwindow/MainWindow.h"
#include "security/ChangeMasterWindow.h"
#include "security/LogInWindow.h"
#include "security/RemoveMasterWindow.h"
#include "security/SecureCodeWindow.h"
#include "support/TestHome.h"

#include <QTest>

#include <functional>

using Builder = std::function<QWidget*()>;
// Registering the builder type lets a std::function sit in a QTest data column and come back out
// through QFETCH.
Q_DECLARE_METATYPE(Builder)

class TestWindowTitles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows hold lambdas, not windows, so no window is built until titles() has made the app for
    // that row.
    void titles_data() {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QString>("title");
        // Windows with no task of their own (main window, question, message, message box, log-in
        // prompt) are expected to carry the program's name.
        const QString program = QStringLiteral("Brindlecove Passwords");
        QTest::newRow("main window") << Builder([] { return static_cast<QWidget*>(MainWindow::Instance()); })
                                     << program;
        QTest::newRow("change master password")
            << Builder([] { return static_cast<QWidget*>(ChangeMasterWindow::Instance()); })
            << "Change master password";
        QTest::newRow("remove master password")
            << Builder([] { return static_cast<QWidget*>(RemoveMasterWindow::Instance()); })
            << "Remove master password";
        QTest::newRow("secure code") << Builder([] { return static_cast<QWidget*>(new SecureCodeWindow); })
                                     << "Secure code";
        QTest::newRow("question") << Builder([] { return static_cast<QWidget*>(new YesNoWindow); }) << program;
        QTest::newRow("message") << Builder([] { return static_cast<QWidget*>(new NotifyWindow); }) << program;
        QTest::newRow("message box") << Builder([] { return static_cast<QWidget*>(new NotifyBoxWindow); }) << program;
        QTest::newRow("log-in prompt") << Builder([] { return static_cast<QWidget*>(LogInWindow::Instance()); })
                                       << program;
    }

    // Each row gets a fresh home and app before its builder runs, so every window is built against
    // a live app.
    void titles() {
        QFETCH(Builder, build);
        QFETCH(QString, title);
        TestHome home;
        home.MakeApp();
        // The unique_ptr deletes the window when the row ends, whichever builder made it.
        std::unique_ptr<QWidget> window(build());
        QCOMPARE(window->windowTitle(), title);
    }

    void mainWindowIcon() {
        TestHome home;
        home.MakeApp();
        std::unique_ptr<MainWindow> window(MainWindow::Instance());
        QVERIFY(!window->windowIcon().isNull());
        // Comparing the 48×48 pixels against App48 catches an icon that is set but wrong, which
        // the null check alone would pass.
        QCOMPARE(window->windowIcon().pixmap(48, 48).toImage(), App48().toImage());
    }
};

// QTEST_MAIN supplies main(), which makes the application object and runs each private slot.
QTEST_MAIN(TestWindowTitles)
#include "tst_window_titles.moc"
