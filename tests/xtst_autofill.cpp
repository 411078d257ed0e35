// The auto-complete window for real: another application has the keyboard,
// the user clicks "Auto-complete" in the floating window, and that
// application receives exactly the entry's text on several layouts. The
// window must not take the keyboard, neither when it shows nor when clicked.
// The run types only into the window that had the keyboard when it began,
// refuses under Caps Lock, and after its automatic close that window keeps
// the keyboard.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"
#include "xtst_support.h"

#include "autofill/CommandPlayer.h"
#include "autofill/LaunchWindow.h"
#include "autofill/PauseWindow.h"
#include "core/Globals.h"
#include "keystrokes/KeySynth.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

class TestAutofillReal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typesTheEntry_data();
    void typesTheEntry();
    void warnsWhileShiftOrCapsLock();
    void refusesUnderCapsLockTurnedOnJustBefore();
    void pauseChecksAgain_data();
    void pauseChecksAgain();
    void stopsWhenTheTargetLosesTheKeyboard_data();
    void stopsWhenTheTargetLosesTheKeyboard();
    void automaticCloseLeavesTheKeyboardToTheTarget();

private:
    void SetPassword(const QString& value);
    void UseLayout(const QString& layouts, int group);
    void ClickAutoComplete(LaunchWindow* window);

    xtst::WindowManager wm_;
    xtst::Recorder recorder_;
    xtst::Recorder bystander_;
    std::unique_ptr<ModalDriver> driver_;
    std::unique_ptr<MainWindowHarness> h_;
    qint64 id_ = -1;
    QPointer<LaunchWindow> window_;
    QString layouts_;
    int group_ = -1;
};

void TestAutofillReal::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
    h_ = std::make_unique<MainWindowHarness>();
    h_->Start();
    // The window stays open between the runs of this test.
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("False"));
    const qint64 category = h_->AddCategory(QStringLiteral("Web"));
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Shop");
    entry.names = {QStringLiteral("Password")};
    entry.values = {QString()};
    entry.cmd = QStringLiteral("\t<Password>");
    id_ = h_->AddEntry(category, entry);
    h_->window->UpdateCategoryList(0);
    h_->window->UpdatePasswordList(0);
    driver_ = std::make_unique<ModalDriver>();

    window_ = LaunchWindow::Instance();
    window_->RecordNumber = static_cast<qint32>(id_);
    window_->CmdStr = QStringLiteral("\t<Password>");
    window_->setWindowTitle(QStringLiteral("Brindlecove Passwords - Shop"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));

    QVERIFY2(bystander_.Start(&why, QPoint(680, 440)), qPrintable(why));
    QVERIFY2(recorder_.Start(&why), qPrintable(why));
    QVERIFY(recorder_.Focus());
}

void TestAutofillReal::cleanupTestCase() {
    xtst::LockCaps(false);
    if (window_)
        window_->btnClose->click();
    driver_.reset();
    h_.reset();
}

void TestAutofillReal::UseLayout(const QString& layouts, int group) {
    if (layouts == layouts_ && group == group_)
        return;
    QVERIFY2(xtst::SetLayout(layouts, group), qPrintable(layouts));
    layouts_ = layouts;
    group_ = group;
}

// The window manager grabs its bindings again after every keyboard-map
// change of the last run, and may swallow a click meanwhile: clicks until
// the button has been pressed.
void TestAutofillReal::ClickAutoComplete(LaunchWindow* window) {
    QVERIFY(window);
    QTRY_VERIFY2_WITH_TIMEOUT(window->btnAutoFill->isEnabled(), qPrintable(window->stInfo->text()), 2000);
    bool pressed = false;
    QPointer<QPushButton> button = window->btnAutoFill;
    const QMetaObject::Connection seen = connect(button, &QPushButton::pressed, this, [&pressed] { pressed = true; });
    for (int attempt = 0; attempt < 8 && !pressed && button; ++attempt) {
        xtst::Click(button->mapToGlobal(button->rect().center()));
        for (int i = 0; i < 40 && !pressed; ++i)
            QTest::qWait(50);
    }
    disconnect(seen);
    QVERIFY(pressed);
}

void TestAutofillReal::SetPassword(const QString& value) {
    QVERIFY(h_->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET FieldValue = ? WHERE ID = ?"), {value, id_}));
    QVERIFY(h_->app->DB->Commit());
}

void TestAutofillReal::typesTheEntry_data() {
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    const QStringList texts = {
        QStringLiteral("Ab#1 ~"),      QStringLiteral("\u00a3\u00b1\u00e9"), QStringLiteral("user@example.com"),
        QStringLiteral("a^b`c\u00b4"), QStringLiteral("\u03a9\u2713"),       QStringLiteral("azerty{[]}\\|\u20ac"),
    };
    const QList<QPair<QString, int>> layouts = {{QStringLiteral("us"), 0},
                                                {QStringLiteral("de"), 0},
                                                {QStringLiteral("fr"), 0},
                                                {QStringLiteral("us(intl)"), 0},
                                                {QStringLiteral("us,ru"), 1}};
    for (const auto& [layout, group] : layouts)
        for (const QString& text : texts)
            QTest::addRow("%s/%d: %s", qPrintable(layout), group, qPrintable(text)) << layout << group << text;
}

void TestAutofillReal::typesTheEntry() {
    QFETCH(QString, layouts);
    QFETCH(int, group);
    QFETCH(QString, text);
    UseLayout(layouts, group);
    SetPassword(text);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    ClickAutoComplete(window_);
    QCOMPARE(recorder_.WaitForText(text), text);
    QVERIFY2(recorder_.Active(), "the floating window took the keyboard");
    QVERIFY(window_ && window_->isVisible());
    QVERIFY(driver_->messages.isEmpty());
}

void TestAutofillReal::warnsWhileShiftOrCapsLock() {
    const QString shift = QStringLiteral(" SHIFT is pressed, auto-complete will not work correctly.");
    const QString caps = QStringLiteral("CAPSLOCK is on, auto-complete will not work correctly.");
    xtst::ModifierKey(ShiftMapIndex, true);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(), shift, 2000);
    QVERIFY(!window_->btnAutoFill->isEnabled());
    xtst::ModifierKey(ShiftMapIndex, false);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnAutoFill->isEnabled(), 2000);
    xtst::LockCaps(true);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(), caps, 2000);
    QVERIFY(!window_->btnDetails->isEnabled());
    xtst::LockCaps(false);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(),
                              QStringLiteral("Click 'Show details' to display password details."), 2000);
}

// Caps Lock turned on less than a second before the click, before the hint
// line could disable the button: the run itself refuses, nothing is typed,
// and the user reads the Caps Lock warning.
void TestAutofillReal::refusesUnderCapsLockTurnedOnJustBefore() {
    UseLayout(QStringLiteral("us"), 0);
    SetPassword(QStringLiteral("aB#1 ~"));
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    driver_->messages.clear();
    window_->Timer1->stop();
    xtst::LockCaps(true);
    ClickAutoComplete(window_);
    QTRY_COMPARE_WITH_TIMEOUT(driver_->messages, QStringList{KeySynth::CapsLockText()}, 5000);
    QCOMPARE(recorder_.WaitForText(QString(), 500), QString());
    QVERIFY(!window_->btnAutoFill->isEnabled());
    xtst::LockCaps(false);
    window_->Timer1->start();
}

// At Continue the run goes on only as it began: Caps Lock off and the same
// window holding the keyboard.
void TestAutofillReal::pauseChecksAgain_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("nothing changed") << QString() << QStringLiteral("abcabc") << QStringList();
    QTest::newRow("Caps Lock turned on") << QStringLiteral("caps") << QStringLiteral("abc")
                                         << QStringList{KeySynth::CapsLockText()};
    QTest::newRow("another window took the keyboard")
        << QStringLiteral("bystander") << QStringLiteral("abc") << QStringList{KeySynth::FocusMovedText()};
}

void TestAutofillReal::pauseChecksAgain() {
    QFETCH(QString, change);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    UseLayout(QStringLiteral("us"), 0);
    SetPassword(QStringLiteral("abc"));
    window_->CmdStr = QStringLiteral("\t<Password>\tPAUSE\t<Password>");
    recorder_.Clear();
    bystander_.Clear();
    QVERIFY(recorder_.Focus());
    driver_->messages.clear();
    bool paused = false;
    driver_->QueueHandler([&](QWidget* modal) {
        QVERIFY(qobject_cast<PauseWindow*>(modal));
        paused = true;
        QCOMPARE(recorder_.WaitForText(QStringLiteral("abc")), QStringLiteral("abc"));
        if (change == QLatin1String("caps"))
            xtst::LockCaps(true);
        else if (change == QLatin1String("bystander"))
            QVERIFY(bystander_.Focus());
        ModalDriver::Click(modal, QStringLiteral("btnContinue"));
    });
    ClickAutoComplete(window_);
    QTRY_VERIFY_WITH_TIMEOUT(paused, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(recorder_.Text(), typed, 10000);
    QTest::qWait(500);
    QCOMPARE(recorder_.Text(), typed);
    QCOMPARE(bystander_.Text(), QString());
    QCOMPARE(driver_->messages, messages);
    xtst::LockCaps(false);
    window_->CmdStr = QStringLiteral("\t<Password>");
}

// Mid-run, another window takes the keyboard, or the target goes away: the
// run stops before its next key, nothing reaches any other window, and the
// message says why.
void TestAutofillReal::stopsWhenTheTargetLosesTheKeyboard_data() {
    QTest::addColumn<bool>("closeTarget");
    QTest::addColumn<QString>("message");
    QTest::newRow("a bystander is raised") << false << KeySynth::FocusMovedText();
    QTest::newRow("the target is closed") << true << KeySynth::TargetGoneText();
}

void TestAutofillReal::stopsWhenTheTargetLosesTheKeyboard() {
    QFETCH(bool, closeTarget);
    QFETCH(QString, message);
    UseLayout(QStringLiteral("us"), 0);
    const QString value = QStringLiteral("secret-password-").repeated(20);
    SetPassword(value);
    xtst::Recorder target;
    QString why;
    QVERIFY2(target.Start(&why, QPoint(680, 720)), qPrintable(why));
    bystander_.Clear();
    QVERIFY(target.Focus());
    driver_->messages.clear();
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (target.Text().size() < 20)
            return;
        watch.stop();
        if (closeTarget)
            target.Quit();
        else
            xtst::Click(bystander_.Center());
    });
    watch.start();
    ClickAutoComplete(window_);
    QTRY_COMPARE_WITH_TIMEOUT(driver_->messages, QStringList{message}, 20000);
    QVERIFY(!watch.isActive());
    QTest::qWait(500);
    QCOMPARE(bystander_.Text(), QString());
    if (!closeTarget) {
        QVERIFY2(target.Text().size() < value.size(), "the run went on after the focus moved");
        QVERIFY(value.startsWith(target.Text()));
    }
}

// The run's own close: the window it typed into keeps the keyboard and stays
// in front, and the main window comes back behind it. The user's own Close
// brings the main window to the front, as before.
void TestAutofillReal::automaticCloseLeavesTheKeyboardToTheTarget() {
    UseLayout(QStringLiteral("us"), 0);
    window_->btnClose->click();
    QVERIFY(Globals::LaunchWindowClosePushed);
    QTRY_VERIFY_WITH_TIMEOUT(h_->window->isActiveWindow(), 5000);

    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("True"));
    SetPassword(QStringLiteral("typed, then closed"));
    recorder_.Clear();
    driver_->messages.clear();
    bool ran = false;
    driver_->QueueHandler([&](QWidget* modal) {
        auto* launch = qobject_cast<LaunchWindow*>(modal);
        QVERIFY(launch);
        ran = true;
        QVERIFY(QTest::qWaitForWindowExposed(launch));
        QVERIFY(recorder_.Focus());
        ClickAutoComplete(launch);
    });
    h_->window->AutoComplete(false);
    QVERIFY(ran);
    QCOMPARE(recorder_.WaitForText(QStringLiteral("typed, then closed")), QStringLiteral("typed, then closed"));
    QVERIFY(!Globals::LaunchWindowClosePushed);
    QTRY_VERIFY_WITH_TIMEOUT(h_->window->isVisible(), 2000);
    // The window manager has had time to act on the shown main window.
    QTest::qWait(1000);
    const Window recorder = recorder_.WindowId();
    const auto main = static_cast<Window>(h_->window->winId());
    QCOMPARE(xtst::FocusedWindow(), recorder);
    QCOMPARE(xtst::RootWindows("_NET_ACTIVE_WINDOW").value(0), recorder);
    const QList<Window> stacking = xtst::RootWindows("_NET_CLIENT_LIST_STACKING");
    QVERIFY(stacking.contains(main));
    QVERIFY2(stacking.indexOf(recorder) > stacking.indexOf(main), "the main window was raised over the target");
    QVERIFY(!h_->window->isActiveWindow());
    QVERIFY(driver_->messages.isEmpty());
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--recorder") == 0)
        return xtst::RecorderMain(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestAutofillReal test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_autofill.moc"
