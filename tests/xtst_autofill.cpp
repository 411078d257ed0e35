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
#include "support/AtspiClient.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"
#include "xtst_support.h"

#include "autofill/CommandPlayer.h"
#include "autofill/LaunchWindow.h"
#include "autofill/PauseWindow.h"
#include "controls/HelpIcon.h"
#include "core/Globals.h"
#include "keystrokes/KeySynth.h"
#include "security/SecureCodeWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// X11 last: its macros clash with names in the Qt headers.
#include "xtst_autofill_stacking.h"
#include "xtst_bare_recorder.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Set by --a11y: the program runs with an accessibility client attached.
bool withAccessibility = false;

// Asks the window manager to give a window the keyboard, as a task bar or a
// pager does for the user.
void AskToActivate(Window window) {
    Display* display = xtst::TestDisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the user's own request
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// A key pressed and let go on the real keyboard.
void PressKey(KeySym sym) {
    Display* display = xtst::TestDisplay();
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Alt+Tab on the real keyboard: the window manager gives the keyboard to
// the window used before the one that has it (a new window comes second).
// It goes round while it holds the keyboard, and gives it away as Alt is
// let go: Alt stays down until it has taken the keyboard.
bool AltTab() {
    Display* display = xtst::TestDisplay();
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    XTestFakeKeyEvent(display, alt, True, CurrentTime);
    PressKey(XK_Tab);
    const bool handled = xtst::WaitForWindowManager();
    XTestFakeKeyEvent(display, alt, False, CurrentTime);
    XSync(display, False);
    return handled;
}

// Moves the pointer off every window: a window manager's offer of the
// keyboard with the pointer over a window is taken for a click.
void PointerAway() {
    XTestFakeMotionEvent(xtst::TestDisplay(), -1, 2, 2, CurrentTime);
    XSync(xtst::TestDisplay(), False);
}

}  // namespace

class TestAutofillReal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typesTheEntry_data();
    void typesTheEntry();
    void aClickDuringARunTypesNothingMore();
    void warnsWhileShiftOrCapsLock();
    void refusesUnderCapsLockTurnedOnJustBefore();
    void pauseChecksAgain_data();
    void pauseChecksAgain();
    void stopsWhenTheTargetLosesTheKeyboard_data();
    void stopsWhenTheTargetLosesTheKeyboard();
    void autoFillByKeyboard_data();
    void autoFillByKeyboard();
    void keysPushTheFocusedButton_data();
    void keysPushTheFocusedButton();
    void openedFromTheMainWindowHoldsTheKeyboard_data();
    void openedFromTheMainWindowHoldsTheKeyboard();
    void afterAMessageTheWindowHoldsTheKeyboard_data();
    void afterAMessageTheWindowHoldsTheKeyboard();
    void pauseAnsweredByKeyboard_data();
    void pauseAnsweredByKeyboard();
    void secureCodeAskedInTheRunGivesTheKeyboardBack();
    void automaticCloseLeavesTheKeyboardToTheTarget();
    void automaticCloseKeepsTheKeyboardForGood_data();
    void automaticCloseKeepsTheKeyboardForGood();

private:
    // Shows the auto-complete window of the test's entry (again, once closed).
    void ShowWindow();
    // Gives the window the keyboard from `from` and Tabs to `button`.
    void TabTo(xtst::Recorder& from, QWidget* button);
    // Whether nothing was typed into the recorder: the user types a letter
    // there, and it is all the recorder holds once it comes.
    bool NothingTypedInto(xtst::Recorder& recorder);
    void SetPassword(const QString& value);
    void UseLayout(const QString& layouts, int group);
    void ClickAutoComplete(LaunchWindow* window);
    // Closes the auto-complete window if open and forgets what the recorders
    // and the driver were given, for a row that opens it afresh.
    void CloseWindowAndForget();
    // Waits until the run has closed the window; closes it when the run
    // stopped instead (its message is in the driver's list).
    // Takes a guarded pointer: the run may have closed and deleted the
    // window while the click was being waited for.
    void FinishRun(const QPointer<LaunchWindow>& launch);

    // Runs auto-complete from the main window with the automatic close on,
    // typing into `target`; `watch` follows the stacking from just before
    // the click on.
    void RunToAutomaticClose(xtst::Recorder& target, std::optional<xtst::StackingWatch>& watch);

    // With --a11y: the accessibility bus and a client listening on it.
    bool AttachAccessibilityClient(QString* why);

    xtst::WindowManager wm_;
    AccessibilityBus accessibilityBus_;
    AtspiClient client_;
    xtst::Recorder recorder_;
    xtst::Recorder bystander_;
    std::unique_ptr<ModalDriver> driver_;
    std::unique_ptr<MainWindowHarness> h_;
    qint64 id_ = -1;
    QPointer<LaunchWindow> window_;
    QString layouts_;
    int group_ = -1;
};

// The accessibility bus of the session (the test runs inside a session bus
// of its own), Qt's bridge on it, and a client that listens for events and
// has read the program's objects, as a screen reader has. The client's
// calls wait in an event loop, so the program it reads may be this process.
bool TestAutofillReal::AttachAccessibilityClient(QString* why) {
    if (!accessibilityBus_.Start(why))
        return false;
    // Qt joins the bus it is told of; nothing signals when it has.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000)) {
        *why = QStringLiteral("the accessibility bridge did not come up");
        return false;
    }
    if (!client_.Connect(why))
        return false;
    const AtspiObject program = client_.Application(QCoreApplication::applicationPid());
    if (program.IsNull()) {
        *why = QStringLiteral("the client found no object of the program");
        return false;
    }
    client_.TextsUnder(program);
    return true;
}

void TestAutofillReal::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
    if (withAccessibility)
        QVERIFY2(AttachAccessibilityClient(&why), qPrintable(why));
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

    ShowWindow();

    QVERIFY2(bystander_.Start(&why, QPoint(680, 440)), qPrintable(why));
    QVERIFY2(recorder_.Start(&why), qPrintable(why));
    QVERIFY(recorder_.Focus());
}

void TestAutofillReal::CloseWindowAndForget() {
    if (window_)
        window_->btnClose->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window_, 5000);
    recorder_.Clear();
    bystander_.Clear();
    driver_->messages.clear();
}

void TestAutofillReal::ShowWindow() {
    window_ = LaunchWindow::Instance();
    window_->RecordNumber = id_;
    window_->CmdStr = QStringLiteral("\t<Password>");
    window_->setWindowTitle(QStringLiteral("Brindlecove Passwords - Shop"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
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

// The hint line follows the keyboard on a one-second timer, which a loaded
// machine can hold back for seconds: the bound for seeing it change.
constexpr int kHintLineWait = 10000;

// The window manager grabs its bindings again after every keyboard-map
// change (a run's spare keys, a new layout) and holds clicks back meanwhile,
// for seconds on a loaded machine. A late click is not a lost one: clicking
// again would start a second run once the first ended, so the one click is
// waited for as long as a run may take.
void TestAutofillReal::ClickAutoComplete(LaunchWindow* window) {
    QVERIFY(window);
    QTRY_VERIFY2_WITH_TIMEOUT(window->btnAutoFill->isEnabled(), qPrintable(window->stInfo->text()), kHintLineWait);
    const QPointer<QPushButton> button = window->btnAutoFill;
    QSignalSpy pressed(button.data(), &QPushButton::pressed);
    xtst::Click(button->mapToGlobal(button->rect().center()));
    QVERIFY(!pressed.isEmpty() || pressed.wait(20000));
}

void TestAutofillReal::FinishRun(const QPointer<LaunchWindow>& launch) {
    if (launch && launch->isVisible() && driver_->messages.isEmpty()) {
        QEventLoop loop;
        connect(launch, &QDialog::finished, &loop, &QEventLoop::quit);
        connect(launch, &QObject::destroyed, &loop, &QEventLoop::quit);
        const auto before = driver_->OnMessage;
        driver_->OnMessage = [&loop, before](const QString& text) {
            if (before)
                before(text);
            loop.quit();
        };
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // the longest a run may take
        loop.exec();
        driver_->OnMessage = before;
    }
    if (launch && launch->isVisible())
        launch->btnClose->click();
}

void TestAutofillReal::SetPassword(const QString& value) {
    QVERIFY(h_->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET FieldValue = ? WHERE ID = ?"), {value, id_}));
    QVERIFY(h_->app->DB->Commit());
}

void TestAutofillReal::typesTheEntry_data() {
    const QStringList texts = {
        QStringLiteral("Ab#1 ~"),      QStringLiteral("\u00a3\u00b1\u00e9"), QStringLiteral("user@example.com"),
        QStringLiteral("a^b`c\u00b4"), QStringLiteral("\u03a9\u2713"),       QStringLiteral("azerty{[]}\\|\u20ac"),
    };
    xtst::AddLayoutRows(texts);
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

// The user clicks "Auto-complete" again while a run types (a double click,
// an impatient second click) and lets go only after it ended: the entry is
// typed once, and the late click starts nothing.
void TestAutofillReal::aClickDuringARunTypesNothingMore() {
    UseLayout(QStringLiteral("us"), 0);
    const QString text = QStringLiteral("typed once ").repeated(4);
    SetPassword(text);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    driver_->messages.clear();
    QSignalSpy clicked(window_->btnAutoFill, &QPushButton::clicked);
    Display* display = xtst::TestDisplay();
    // The run answers input between its keys: the second press comes then,
    // with the pointer still over the button.
    bool pressedDuringRun = false;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!window_ || !window_->Running())
            return;
        watch.stop();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        pressedDuringRun = true;
    });
    watch.start();
    ClickAutoComplete(window_);
    QTRY_VERIFY_WITH_TIMEOUT(pressedDuringRun, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->Running(), 20000);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    // Every event the server sent so far has been handled here (a second
    // run would have run to its end inside this).
    QGuiApplication::sync();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(recorder_.WaitForText(text), text);
    QVERIFY(driver_->messages.isEmpty());
}

void TestAutofillReal::warnsWhileShiftOrCapsLock() {
    const QString shift = QStringLiteral(" SHIFT is pressed, auto-complete will not work correctly.");
    const QString caps = QStringLiteral("CAPSLOCK is on, auto-complete will not work correctly.");
    xtst::ModifierKey(ShiftMapIndex, true);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(), shift, kHintLineWait);
    QVERIFY(!window_->btnAutoFill->isEnabled());
    xtst::ModifierKey(ShiftMapIndex, false);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnAutoFill->isEnabled(), kHintLineWait);
    xtst::LockCaps(true);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(), caps, kHintLineWait);
    QVERIFY(!window_->btnDetails->isEnabled());
    xtst::LockCaps(false);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(),
                              QStringLiteral("Click 'Show details' to display password details."), kHintLineWait);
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
    // Over, the run sends nothing more: what the windows hold now is all.
    QTRY_VERIFY_WITH_TIMEOUT(!window_ || !window_->Running(), 10000);
    recorder_.Settle();
    bystander_.Settle();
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
    QTRY_VERIFY_WITH_TIMEOUT(!window_ || !window_->Running(), 10000);
    bystander_.Settle();
    if (!closeTarget)
        target.Settle();
    QCOMPARE(bystander_.Text(), QString());
    if (!closeTarget) {
        QVERIFY2(target.Text().size() < value.size(), "the run went on after the focus moved");
        QVERIFY(value.startsWith(target.Text()));
    }
}

// The user gives the auto-complete window the keyboard through the window
// manager: Tab goes round its buttons and Return pushes Auto-complete; the
// run types into the window the user came from (given the keyboard back
// first) and nothing into the other.
void TestAutofillReal::autoFillByKeyboard_data() {
    QTest::addColumn<bool>("fromBystander");
    QTest::newRow("came from the recorder") << false;
    QTest::newRow("came from the bystander") << true;
}

void TestAutofillReal::autoFillByKeyboard() {
    QFETCH(bool, fromBystander);
    UseLayout(QStringLiteral("us"), 0);
    const QString text = QStringLiteral("by keyboard");
    SetPassword(text);
    xtst::Recorder& from = fromBystander ? bystander_ : recorder_;
    xtst::Recorder& other = fromBystander ? recorder_ : bystander_;
    recorder_.Clear();
    bystander_.Clear();
    driver_->messages.clear();
    QVERIFY(from.Focus());
    AskToActivate(static_cast<Window>(window_->winId()));
    QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(window_->winId()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window_->isActiveWindow(), 5000);
    // Tab goes round the buttons and the help icon (the small form shows
    // nothing else), each in turn.
    const QList<QWidget*> round = {window_->btnAutoFill, window_->btnDetails, window_->btnClose, window_->Canvas2};
    const int start = round.indexOf(window_->focusWidget());
    QVERIFY(start >= 0);
    for (int step = 1; step <= round.size(); ++step) {
        PressKey(XK_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(window_->focusWidget(), round.at((start + step) % round.size()), 5000);
    }
    while (window_->focusWidget() != window_->btnAutoFill) {
        QWidget* before = window_->focusWidget();
        PressKey(XK_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(window_->focusWidget() != before, 5000);
    }
    PressKey(XK_Return);
    QCOMPARE(from.WaitForText(text), text);
    QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), from.WindowId(), 5000);
    QCOMPARE(other.Text(), QString());
    QVERIFY(driver_->messages.isEmpty());
    QVERIFY(window_ && window_->isVisible());
}

void TestAutofillReal::TabTo(xtst::Recorder& from, QWidget* button) {
    QVERIFY(from.Focus());
    AskToActivate(static_cast<Window>(window_->winId()));
    QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(window_->winId()), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window_->focusWidget(), window_->btnAutoFill, 5000);
    while (window_->focusWidget() != button) {
        QWidget* before = window_->focusWidget();
        PressKey(XK_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(window_->focusWidget() != before, 5000);
    }
}

bool TestAutofillReal::NothingTypedInto(xtst::Recorder& recorder) {
    // Clicked into even when it reports the keyboard: the report that it
    // lost it may not be in yet.
    xtst::Click(recorder.Center());
    if (!QTest::qWaitFor([&] { return xtst::FocusedWindow() == recorder.WindowId(); }, 5000))
        return false;
    PressKey(XK_z);
    return recorder.WaitForText(QStringLiteral("z"), 5000) == QLatin1String("z");
}

// Return and Space push the button that has the keyboard: Close closes,
// Show details folds the details out, and only Auto-complete types, into
// the window the user came from.
void TestAutofillReal::keysPushTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const auto& [name, key] : {std::pair{"Return", XK_Return}, {"Space", XK_space}}) {
        QTest::addRow("%s on Auto-complete", name) << QStringLiteral("btnAutoFill") << int(key);
        QTest::addRow("%s on Show details", name) << QStringLiteral("btnDetails") << int(key);
        QTest::addRow("%s on Close", name) << QStringLiteral("btnClose") << int(key);
    }
}

void TestAutofillReal::keysPushTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    UseLayout(QStringLiteral("us"), 0);
    const QString text = QStringLiteral("pushed by key");
    SetPassword(text);
    if (!window_)
        ShowWindow();
    recorder_.Clear();
    driver_->messages.clear();
    TabTo(recorder_, window_->findChild<QWidget*>(button));
    if (QTest::currentTestFailed())
        return;
    PressKey(static_cast<KeySym>(key));
    if (button == QLatin1String("btnAutoFill")) {
        QCOMPARE(recorder_.WaitForText(text), text);
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), recorder_.WindowId(), 5000);
    } else if (button == QLatin1String("btnDetails")) {
        QTRY_COMPARE_WITH_TIMEOUT(window_->btnDetails->text(), QStringLiteral("Hide details"), 5000);
        QVERIFY(window_->isVisible());
        window_->SmallWindow();
        QVERIFY(NothingTypedInto(recorder_));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!window_, 5000);
        QVERIFY(Globals::LaunchWindowClosePushed);
        // Closed by the user, the window hands the keyboard to the main window.
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(h_->window->winId()), 5000);
        QVERIFY(NothingTypedInto(recorder_));
        ShowWindow();
    }
    QVERIFY(driver_->messages.isEmpty());
}

// Opened from the main window with the keyboard (Ctrl+K), the auto-complete
// window holds the keyboard: Escape closes it, Tab goes on to Show details,
// and Return types nothing (the user came from none of the other
// applications) but says so.
void TestAutofillReal::openedFromTheMainWindowHoldsTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Escape closes it") << int(XK_Escape);
    QTest::newRow("Tab reaches Show details") << int(XK_Tab);
    QTest::newRow("Return types nowhere") << int(XK_Return);
}

void TestAutofillReal::openedFromTheMainWindowHoldsTheKeyboard() {
    QFETCH(int, key);
    UseLayout(QStringLiteral("us"), 0);
    SetPassword(QStringLiteral("not typed"));
    CloseWindowAndForget();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(h_->Activate());
    QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(h_->window->winId()), 5000);
    bool opened = false;
    bool closedByKey = false;
    QString focusAfterKey;
    driver_->QueueHandler([&](QWidget* modal) {
        const QPointer<LaunchWindow> launch = qobject_cast<LaunchWindow*>(modal);
        QVERIFY(launch);
        opened = true;
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(launch->winId()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(launch->focusWidget(), launch->btnAutoFill, 5000);
        PressKey(static_cast<KeySym>(key));
        if (key == XK_Escape) {
            QTRY_VERIFY_WITH_TIMEOUT(!launch || !launch->isVisible(), 5000);
            closedByKey = true;
            return;
        }
        if (key == XK_Tab)
            QTRY_VERIFY_WITH_TIMEOUT(launch->focusWidget() != launch->btnAutoFill, 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(driver_->messages, QStringList{KeySynth::NoTargetText()}, 5000);
        focusAfterKey = launch->focusWidget() ? launch->focusWidget()->objectName() : QString();
        launch->btnClose->click();
    });
    Display* display = xtst::TestDisplay();
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    PressKey(XK_k);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    QTRY_VERIFY_WITH_TIMEOUT(opened, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!LaunchWindow::Exists(), 10000);
    QVERIFY(Globals::LaunchWindowClosePushed);
    if (key == XK_Escape)
        QVERIFY(closedByKey);
    else if (key == XK_Tab)
        QCOMPARE(focusAfterKey, QStringLiteral("btnDetails"));
    QCOMPARE(recorder_.Text(), QString());
    QCOMPARE(bystander_.Text(), QString());
    ShowWindow();
}

// A message of the auto-complete window's (no window to type into, a run
// stopped, a launch file refused) answered from the keyboard: the window
// holds the keyboard again (once the window manager has dealt with the
// message's close too), and Escape closes it.
void TestAutofillReal::afterAMessageTheWindowHoldsTheKeyboard_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    QTest::newRow("opened by Ctrl+K, no window to type into") << QStringLiteral("nowhere") << KeySynth::NoTargetText();
    QTest::newRow("a run stopped under Caps Lock") << QStringLiteral("caps") << KeySynth::CapsLockText();
    QTest::newRow("a run stopped: another window took the keyboard")
        << QStringLiteral("bystander") << KeySynth::FocusMovedText();
    QTest::newRow("Launch refused a file that is not a full path")
        << QStringLiteral("launch") << QStringLiteral("It is not a full path");
}

void TestAutofillReal::afterAMessageTheWindowHoldsTheKeyboard() {
    QFETCH(QString, cause);
    QFETCH(QString, message);
    UseLayout(QStringLiteral("us"), 0);
    SetPassword(QStringLiteral("abc"));
    CloseWindowAndForget();
    if (QTest::currentTestFailed())
        return;
    // The user answers the message with Return, once it has the keyboard.
    bool answered = false;
    driver_->AnswerMessage = [&answered](QWidget* shown) {
        const auto unblock = qScopeGuard([shown] {
            if (QTest::currentTestFailed() && shown->isVisible())
                ModalDriver::Click(shown, QStringLiteral("btnOk"));
        });
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(shown->winId()), 5000);
        PressKey(XK_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), 5000);
        answered = true;
    };
    const auto answerByClick = qScopeGuard([this] {
        driver_->AnswerMessage = nullptr;
        xtst::LockCaps(false);
    });
    // Then the window holds the keyboard, also once the window manager has
    // handled the message's close, and Escape closes it.
    bool closedByEscape = false;
    const auto escapeCloses = [&](const QPointer<LaunchWindow>& launch) {
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(launch->winId()), 5000);
        QVERIFY(xtst::WaitForWindowManager());
        QGuiApplication::sync();
        QCOMPARE(xtst::FocusedWindow(), static_cast<Window>(launch->winId()));
        QTRY_VERIFY_WITH_TIMEOUT(!launch->Running(), 5000);
        PressKey(XK_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!launch || !launch->isVisible(), 5000);
        closedByEscape = true;
    };
    const bool launching = cause == QLatin1String("launch");
    const auto setFile = [this](const QString& file) {
        return h_->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET File = ? WHERE ID = ?"), {file, id_}) &&
               h_->app->DB->Commit();
    };
    if (launching)
        QVERIFY(setFile(QStringLiteral("README.md")));
    const auto noFile = qScopeGuard([&] {
        if (launching)
            QVERIFY(setFile(QStringLiteral("")));
    });
    if (cause == QLatin1String("nowhere") || launching) {
        // Opened from the main window by Ctrl+K, Return types nowhere (or
        // pushes Launch, given the keyboard, with a file it refuses).
        QVERIFY(h_->Activate());
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(h_->window->winId()), 5000);
        bool opened = false;
        driver_->QueueHandler([&](QWidget* modal) {
            const QPointer<LaunchWindow> launch = qobject_cast<LaunchWindow*>(modal);
            QVERIFY(launch);
            opened = true;
            const auto unblock = qScopeGuard([&launch] {
                if (QTest::currentTestFailed() && launch)
                    launch->btnClose->click();
            });
            QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(launch->winId()), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(launch->focusWidget(), launch->btnAutoFill, 5000);
            if (launching) {
                launch->btnDetails->click();
                QTRY_VERIFY_WITH_TIMEOUT(launch->btnOpen->isVisible() && launch->btnOpen->isEnabled(), 5000);
                launch->btnOpen->setFocus();
                QTRY_COMPARE_WITH_TIMEOUT(launch->focusWidget(), launch->btnOpen, 5000);
            }
            PressKey(XK_Return);
            escapeCloses(launch);
        });
        Display* display = xtst::TestDisplay();
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        PressKey(XK_k);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
        XSync(display, False);
        QTRY_VERIFY_WITH_TIMEOUT(opened, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!LaunchWindow::Exists(), 30000);
    } else {
        ShowWindow();
        const QPointer<LaunchWindow> launch = window_;
        QVERIFY(recorder_.Focus());
        if (cause == QLatin1String("caps")) {
            launch->Timer1->stop();
            xtst::LockCaps(true);
        } else {
            launch->CmdStr = QStringLiteral("\t<Password>\tPAUSE\t<Password>");
            driver_->QueueHandler([this](QWidget* pause) {
                QCOMPARE(recorder_.WaitForText(QStringLiteral("abc")), QStringLiteral("abc"));
                QVERIFY(bystander_.Focus());
                ModalDriver::Click(pause, QStringLiteral("btnContinue"));
            });
        }
        ClickAutoComplete(launch);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        if (cause == QLatin1String("caps"))
            xtst::LockCaps(false);
        escapeCloses(launch);
        if (!closedByEscape && launch)
            launch->btnClose->click();
        QTRY_VERIFY_WITH_TIMEOUT(!LaunchWindow::Exists(), 10000);
    }
    QVERIFY(closedByEscape);
    QCOMPARE(driver_->messages.size(), 1);
    QVERIFY2(driver_->messages.first().contains(message), qPrintable(driver_->messages.first()));
    QVERIFY(Globals::LaunchWindowClosePushed);
    QCOMPARE(bystander_.Text(), QString());
    ShowWindow();
}

// The pause window is given the keyboard with Alt+Tab: Tab reaches Continue
// and Abort, Return and Escape do nothing, Space pushes the button; the
// window the user came from gets the keyboard back, and after Continue the
// rest of the entry arrives there.
void TestAutofillReal::pauseAnsweredByKeyboard_data() {
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Continue") << false << QStringLiteral("abcabc");
    QTest::newRow("Abort") << true << QStringLiteral("abc");
}

void TestAutofillReal::pauseAnsweredByKeyboard() {
    QFETCH(bool, abort);
    QFETCH(QString, typed);
    UseLayout(QStringLiteral("us"), 0);
    SetPassword(QStringLiteral("abc"));
    if (!window_)
        ShowWindow();
    window_->CmdStr = QStringLiteral("\t<Password>\tPAUSE\t<Password>");
    const auto oneField = qScopeGuard([this] {
        if (window_)
            window_->CmdStr = QStringLiteral("\t<Password>");
    });
    recorder_.Clear();
    bystander_.Clear();
    QVERIFY(recorder_.Focus());
    driver_->messages.clear();
    bool answered = false;
    driver_->QueueHandler([&](QWidget* modal) {
        const QPointer<PauseWindow> pause = qobject_cast<PauseWindow*>(modal);
        QVERIFY(pause);
        // A failed step leaves the run no pause to wait at.
        const auto unblock = qScopeGuard([&pause] {
            if (QTest::currentTestFailed() && pause && pause->isVisible())
                pause->btnAbort->click();
        });
        QCOMPARE(recorder_.WaitForText(QStringLiteral("abc")), QStringLiteral("abc"));
        // Shown (and placed by the window manager), it left the keyboard
        // where it was.
        QVERIFY(QTest::qWaitForWindowExposed(pause));
        // The window manager has answered the activation Qt asked for it,
        // and the program has seen its answer.
        QGuiApplication::sync();
        QVERIFY(xtst::WaitForWindowManager());
        QGuiApplication::sync();
        QCOMPARE(xtst::FocusedWindow(), recorder_.WindowId());
        PointerAway();
        QVERIFY(AltTab());
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(pause->winId()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(pause->focusWidget(), pause->btnContinue, 5000);
        PressKey(XK_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(pause->focusWidget(), pause->btnAbort, 5000);
        PressKey(XK_Return);
        PressKey(XK_Escape);
        PressKey(XK_Tab);
        // The keys before this Tab have been handled: the window is still up.
        QTRY_COMPARE_WITH_TIMEOUT(pause->focusWidget(), pause->btnContinue, 5000);
        QVERIFY(pause->isVisible());
        if (abort) {
            PressKey(XK_Tab);
            QTRY_COMPARE_WITH_TIMEOUT(pause->focusWidget(), pause->btnAbort, 5000);
        }
        answered = true;
        PressKey(XK_space);
    });
    ClickAutoComplete(window_);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!PauseWindow::Exists(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->Running(), 10000);

    QCOMPARE(recorder_.WaitForText(typed), typed);
    QCOMPARE(xtst::FocusedWindow(), recorder_.WindowId());
    QCOMPARE(bystander_.Text(), QString());
    QVERIFY(driver_->messages.isEmpty());
}

// The entry is given a secure code while the window is open: the run asks
// for it, and the prompt takes the keyboard; once the code is given, the
// window the run types into gets the keyboard back and the run goes on.
void TestAutofillReal::secureCodeAskedInTheRunGivesTheKeyboardBack() {
    UseLayout(QStringLiteral("us"), 0);
    const QString text = QStringLiteral("after the code");
    SetPassword(text);
    QVERIFY(h_->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET SecureCode = ? WHERE ID = ?"),
                                    {QStringLiteral("42"), id_}));
    QVERIFY(h_->app->DB->Commit());
    recorder_.Clear();
    bystander_.Clear();
    driver_->messages.clear();
    QVERIFY(recorder_.Focus());
    bool asked = false;
    driver_->QueueHandler([&](QWidget* modal) {
        auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
        QVERIFY(prompt);
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(prompt->winId()), 5000);
        asked = true;
        prompt->edSecureCode->setText(QStringLiteral("42"));
        xtst::Click(prompt->btnOK->mapToGlobal(prompt->btnOK->rect().center()));
    });
    ClickAutoComplete(window_);
    QTRY_VERIFY_WITH_TIMEOUT(asked, 10000);
    QCOMPARE(recorder_.WaitForText(text), text);
    QCOMPARE(bystander_.Text(), QString());
    QVERIFY(driver_->messages.isEmpty());
    QCOMPARE(xtst::FocusedWindow(), recorder_.WindowId());
    QVERIFY(h_->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET SecureCode = '' WHERE ID = ?"), {id_}));
    QVERIFY(h_->app->DB->Commit());
}

void TestAutofillReal::RunToAutomaticClose(xtst::Recorder& target, std::optional<xtst::StackingWatch>& watch) {
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("True"));
    driver_->messages.clear();
    bool ran = false;
    driver_->QueueHandler([&](QWidget* modal) {
        const QPointer<LaunchWindow> launch = qobject_cast<LaunchWindow*>(modal);
        QVERIFY(launch);
        ran = true;
        QVERIFY(QTest::qWaitForWindowExposed(launch));
        // Opened from the main window, it holds the keyboard; the user then
        // clicks into the application to fill in.
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), static_cast<Window>(launch->winId()), 5000);
        xtst::Click(target.Center());
        QTRY_COMPARE_WITH_TIMEOUT(xtst::FocusedWindow(), target.WindowId(), 5000);
        watch.emplace(target.WindowId());
        ClickAutoComplete(launch);
        FinishRun(launch);
    });
    h_->window->AutoComplete(false);
    QVERIFY(ran);
    QVERIFY(watch);
}

// The run's own close: the window it typed into keeps the keyboard and stays
// in front, and the main window comes back behind it. The user's own Close
// brings the main window to the front, as before.
void TestAutofillReal::automaticCloseLeavesTheKeyboardToTheTarget() {
    UseLayout(QStringLiteral("us"), 0);
    window_->btnClose->click();
    QVERIFY(Globals::LaunchWindowClosePushed);
    QTRY_VERIFY_WITH_TIMEOUT(h_->window->isActiveWindow(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder_.Active(), 5000);

    SetPassword(QStringLiteral("typed, then closed"));
    recorder_.Clear();
    std::optional<xtst::StackingWatch> watch;
    RunToAutomaticClose(recorder_, watch);
    if (QTest::currentTestFailed())
        return;
    const Window recorder = recorder_.WindowId();
    QCOMPARE(recorder_.WaitForText(QStringLiteral("typed, then closed")), QStringLiteral("typed, then closed"));
    QVERIFY(!Globals::LaunchWindowClosePushed);
    // The window manager places the shown main window behind the target,
    // never over it on the way.
    const QString fault = watch->Watch(static_cast<Window>(h_->window->winId()), 5000, true);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(h_->window->isVisible());
    QCOMPARE(xtst::FocusedWindow(), recorder);
    QCOMPARE(xtst::RootWindows("_NET_ACTIVE_WINDOW").value(0), recorder);
    QVERIFY(!h_->window->isActiveWindow());
    QVERIFY(driver_->messages.isEmpty());
}

namespace {

// The time the window manager stamped on a window as its last use by the
// user (on the window Qt keeps for it, when it has one); -1 when it has none.
long UserTime(Window window) {
    Display* display = xtst::TestDisplay();
    auto read = [display](Window on, const char* name, Atom kind) -> long {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(display, on, XInternAtom(display, name, False), 0, 1, False, kind, &type, &format,
                               &items, &after, &data) == Success &&
            data && items == 1 && format == 32)
            value = *reinterpret_cast<const long*>(data);
        if (data)
            XFree(data);
        return value;
    };
    const long holder = read(window, "_NET_WM_USER_TIME_WINDOW", XA_WINDOW);
    return read(holder > 0 ? static_cast<Window>(holder) : window, "_NET_WM_USER_TIME", XA_CARDINAL);
}

}  // namespace

// After the run's own close the target keeps the keyboard and stays in
// front for good: watched for 8 seconds, also for a target that tells the
// window manager nothing of its user's last use (so no rule of the window
// manager's protects it), with the main window shown behind it.
void TestAutofillReal::automaticCloseKeepsTheKeyboardForGood_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a Qt application") << QStringLiteral("--recorder");
    QTest::newRow("a bare X window without user time") << QStringLiteral("--bare-recorder");
}

void TestAutofillReal::automaticCloseKeepsTheKeyboardForGood() {
    QFETCH(QString, kind);
    UseLayout(QStringLiteral("us"), 0);
    if (window_)
        window_->btnClose->click();
    const QString text = QStringLiteral("typed, then closed");
    SetPassword(text);
    xtst::Recorder target;
    QString why;
    QVERIFY2(target.Start(&why, QPoint(680, 720), kind), qPrintable(why));
    std::optional<xtst::StackingWatch> watch;
    RunToAutomaticClose(target, watch);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(target.WaitForText(text), text);
    QVERIFY(!Globals::LaunchWindowClosePushed);
    const auto main = static_cast<Window>(h_->window->winId());
    // The requirement is a span of time, so the watch lasts that long.
    const QString fault = watch->Watch(main, 8000);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(h_->window->isVisible());
    QVERIFY(xtst::RootWindows("_NET_CLIENT_LIST_STACKING").contains(main));
    // Shown as "not to be activated": no time of a use by the user.
    QCOMPARE(UserTime(main), 0L);
    QCOMPARE(target.Text(), text);
    QVERIFY(driver_->messages.isEmpty());
    if (withAccessibility)
        QVERIFY2(!client_.focused.isEmpty(), "the client heard nothing");
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--recorder") == 0)
        return xtst::RecorderMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--bare-recorder") == 0)
        return xtst::BareRecorderMain(argc, argv);
    // --a11y (first): runs with an accessibility client attached; the test
    // is then started inside a session bus of its own (dbus-run-session).
    if (argc > 1 && std::strcmp(argv[1], "--a11y") == 0) {
        withAccessibility = true;
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        --argc;
        for (int i = 1; i < argc; ++i)
            argv[i] = argv[i + 1];
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestAutofillReal test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_autofill.moc"
