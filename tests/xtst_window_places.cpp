// Where the program's windows open, as the window manager (openbox) shows
// them: whole on the available screen whatever place was remembered, and
// exactly at a remembered place that leaves them whole. CMake runs it on a
// 1280x800 screen, at 96 DPI and again at a scale of 2 (the screen then has
// half as many of Qt's pixels each way, and the places remembered at 96 DPI
// lie past its middle). And a second start of the program, which brings the
// running main window back from wherever it is, minimised included.

#include "autofill/LaunchWindow.h"
#include "core/App.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/InstanceChannel.h"
#include "support/MainWindowHarness.h"
#include "xtst_support.h"
#include "xtst_window_manager.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace xtst;

namespace {

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A remembered coordinate: a number, or "W"/"H" (the available width or
// height) plus a number ("W-180"), so that a row means the same on any screen.
QString Remembered(const QString& text) {
    if (!text.startsWith(u'W') && !text.startsWith(u'H'))
        return text;
    const int whole = text.startsWith(u'W') ? Available().width() : Available().height();
    return QString::number(whole + text.mid(1).toInt());
}

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class TestWindowPlaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mainWindowOpensWhole_data();
    void mainWindowOpensWhole();
    void autoCompleteOpensWhole_data();
    void autoCompleteOpensWhole();
    void secondStartBringsBackTheMinimisedMainWindow_data();
    void secondStartBringsBackTheMinimisedMainWindow();
    void cleanup();

private:
    // The frame the window manager shows `window` in, whole on the available
    // screen; at exactly `kept` (relative to the available area) when given.
    void CheckWhole(QWidget* window, const QString& keptX = QString(), const QString& keptY = QString());

    xtst::WindowManager manager_;
    QTemporaryDir runtime_;  // stands in for $XDG_RUNTIME_DIR
    std::unique_ptr<MainWindowHarness> program_;
};

void TestWindowPlaces::initTestCase() {
    QVERIFY(runtime_.isValid());
    QVERIFY(QFile::setPermissions(runtime_.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    QString why;
    if (!manager_.Start(&why))
        QSKIP(qPrintable(why));
    const char* wrong = "";
    QVERIFY2(FramesWhatMaps(&wrong), wrong);
}

void TestWindowPlaces::cleanup() { program_.reset(); }

void TestWindowPlaces::CheckWhole(QWidget* window, const QString& keptX, const QString& keptY) {
    // The X server counts the screen's own pixels, Qt's are larger at a scale.
    const qreal scale = window->devicePixelRatioF();
    const QRect available(Available().topLeft() * scale, Available().size() * scale);
    QRect frame = ManagedFrame(window);
    QVERIFY(!frame.isEmpty());
    const auto whole = [&frame, &available, window] {
        frame = ServerFrame(static_cast<Window>(window->winId()));
        return frame.height() > available.height()
                   ? frame.top() == available.top() && frame.left() >= available.left() &&
                         frame.right() <= available.right()
                   : available.contains(frame);
    };
    // Placed by a guess of its frame, it may move once openbox has framed it.
    WindowManagerEvents events;
    const bool done = events.WaitFor(whole) && events.Settle() && whole();
    const QString where = QStringLiteral("frame at %1 on the available %2").arg(Describe(frame), Describe(available));
    QVERIFY2(done, qPrintable(where));
    if (!keptX.isEmpty())
        QVERIFY2(frame.topLeft() == available.topLeft() + QPoint(keptX.toInt(), keptY.toInt()) * scale,
                 qPrintable(where));
}

void TestWindowPlaces::mainWindowOpensWhole_data() {
    QTest::addColumn<QString>("prefX");
    QTest::addColumn<QString>("prefY");
    QTest::addColumn<QString>("prefH");  // empty: the default height
    QTest::addColumn<bool>("kept");
    // First: no window of the program has been framed yet, so the frame the
    // window manager gives it is not known as it is placed.
    QTest::newRow("whole but for the title bar, at the bottom") << "40"
                                                                << "H-330" << QString() << false;
    QTest::newRow("inside: kept exactly") << "40"
                                          << "30" << QString() << true;
    QTest::newRow("remembered on a 1280x800 screen at 96 DPI, near its bottom right") << "1100"
                                                                                      << "700" << QString() << false;
    QTest::newRow("partly off the right") << "W-200"
                                          << "30" << QString() << false;
    QTest::newRow("wholly off, at the corner the available size makes") << "W"
                                                                        << "H" << QString() << false;
    QTest::newRow("as tall as the screen: starts at its top") << "40"
                                                              << "20"
                                                              << "H" << false;
}

void TestWindowPlaces::mainWindowOpensWhole() {
    QFETCH(QString, prefX);
    QFETCH(QString, prefY);
    QFETCH(QString, prefH);
    QFETCH(bool, kept);
    program_ = std::make_unique<MainWindowHarness>();
    SupPrefs::PutPref(QStringLiteral("prefX"), Remembered(prefX));
    SupPrefs::PutPref(QStringLiteral("prefY"), Remembered(prefY));
    if (!prefH.isEmpty())
        SupPrefs::PutPref(QStringLiteral("prefH"), Remembered(prefH));
    MainWindow* main = program_->Start();
    QVERIFY(main);
    CheckWhole(main, kept ? prefX : QString(), prefY);
}

void TestWindowPlaces::autoCompleteOpensWhole_data() {
    QTest::addColumn<QString>("prefLX");
    QTest::addColumn<QString>("prefLY");
    QTest::addColumn<bool>("kept");
    QTest::newRow("inside: kept exactly") << "40"
                                          << "30" << true;
    // Centred by the height of its large form, which is more than the
    // available height at a scale of 2.
    QTest::newRow("nothing remembered") << QString() << QString() << false;
    QTest::newRow("partly off the bottom right") << "W-100"
                                                 << "H-40" << false;
    QTest::newRow("wholly off, at the corner the available size makes") << "W"
                                                                        << "H" << false;
}

void TestWindowPlaces::autoCompleteOpensWhole() {
    QFETCH(QString, prefLX);
    QFETCH(QString, prefLY);
    QFETCH(bool, kept);
    program_ = std::make_unique<MainWindowHarness>();
    QVERIFY(program_->Start());
    SupPrefs::PutPref(QStringLiteral("prefLX"), Remembered(prefLX));
    SupPrefs::PutPref(QStringLiteral("prefLY"), Remembered(prefLY));
    LaunchWindow* window = LaunchWindow::Instance();
    window->show();
    // Its place is relative to the screen's corner, not to the available area's.
    CheckWhole(window, kept ? QString::number(prefLX.toInt() - Available().left()) : QString(),
               kept ? QString::number(prefLY.toInt() - Available().top()) : QString());
    window->btnClose->click();
}

void TestWindowPlaces::secondStartBringsBackTheMinimisedMainWindow_data() {
    QTest::addColumn<QString>("master");  // the "Master" preference
    QTest::newRow("Master off") << "False";
    QTest::newRow("Master on, no master password") << "True";
}

// The running copy is this test process, listening as the program does; the
// second start is the program itself.
void TestWindowPlaces::secondStartBringsBackTheMinimisedMainWindow() {
#ifndef BRINDLECOVE_PROGRAM
    QSKIP("the program is not built");
#else
    QFETCH(QString, master);
    program_ = std::make_unique<MainWindowHarness>();
    SupPrefs::PutPref(QStringLiteral("Master"), master);
    MainWindow* main = program_->Start();
    QVERIFY(main);
    InstanceChannel channel(InstanceChannel::NameFor(SupPrefs::PrefsFolder()));
    QVERIFY(channel.Listen());
    App* app = program_->app;
    connect(&channel, &InstanceChannel::ReopenRequested, app,
            [app] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    QVERIFY(QTest::qWaitForWindowExposed(main) && program_->Activate() && HoldsTheKeyboard(main));

    // Minimised as its title bar's button or a task bar does it; it stays
    // minimised (no master password to lock it with), and Qt knows it.
    XSelectInput(TestDisplay(), static_cast<Window>(main->winId()), PropertyChangeMask);
    AskWindowManager(main, "WM_CHANGE_STATE", IconicState);
    QVERIFY(WindowManagerEvents().WaitFor([main] { return WindowState(main) == IconicState; }));
    QTRY_VERIFY_WITH_TIMEOUT(main->isMinimized(), 20000);
    QVERIFY(main->isVisible());

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), program_->home.Path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), program_->home.Path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    QSignalSpy finished(&second, &QProcess::finished);
    second.start(QStringLiteral(BRINDLECOVE_PROGRAM), QStringList());
    QVERIFY(finished.wait(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // Back: mapped in its frame, not iconic, and holding the keyboard.
    QVERIFY(!ManagedFrame(main).isEmpty());
    QCOMPARE(WindowState(main), NormalState);
    QVERIFY(HoldsTheKeyboard(main));
    QVERIFY(!main->isMinimized());
#endif
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowPlaces test;
    return QTest::qExec(&test, argc, argv);
}
#include "xtst_window_places.moc"
