// The auto-complete window as the main window opens it: filling, closing
// (by the user, after a run), pause, the secure-code check at run time, the
// hint line and the remembered position.

#include "core/App.h"
#include "core/FieldList.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "autofill/LaunchWindow.h"
#include "autofill/PauseWindow.h"
#include "controls/HelpIcon.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "keystrokes/KeyboardState.h"
#include "keystrokes/RecordingKeySynth.h"
#include "security/SecureCodeWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A recording back end that can act in the middle of a run, after its
// first typed character.
class ActingKeySynth : public RecordingKeySynth {
public:
    // Keeps an action to run once, inside the first TypeCharacter call; with an empty action this
    // behaves as the plain recording back end.
    ActingKeySynth(QStringList* log, std::function<void()> act) : RecordingKeySynth(log), act_(std::move(act)) {}
    // Records the character through the base class first, so the log already holds it when the
    // action runs, then returns the base's result unchanged.
    bool TypeCharacter(char32_t character, bool shift) override {
        const bool sent = RecordingKeySynth::TypeCharacter(character, shift);
        if (act_) {
            // The action is moved out and act_ is cleared before the call. A TypeCharacter reached
            // from inside the action, or any later one, then finds act_ empty and runs nothing. A
            // moved-from std::function is not guaranteed to be empty, hence the explicit nullptr.
            auto act = std::move(act_);
            act_ = nullptr;
            act();
        }
        return sent;
    }

private:
    std::function<void()> act_;
};

}  // namespace

// Every test function, and each of its data rows, gets a fresh harness, modal driver and key log
// from init(). cleanup() undoes the key hooks and tears these down, so no window, key back end or
// keyboard state carries over between rows.
class TestAutofillWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void fillsTheWindowAndHidesTheMainWindow();
    void keyboard();
    void keysPushTheFocusedButton_data();
    void keysPushTheFocusedButton();
    void closingByTheUser_data();
    void closingByTheUser();
    void launchOpensFileAndFirstAddress();
    void closeAfterRun_data();
    void closeAfterRun();
    void pause_data();
    void pause();
    void secureCodeIsAskedAgainWhenItChanged_data();
    void secureCodeIsAskedAgainWhenItChanged();
    void closingDuringARunStopsItFirst();
    void noDisplayIsSaidPlainly();
    void hintLine_data();
    void hintLine();
    void aRunsNoteIsToldOnce();
    void position_data();
    void position();
    void fieldListMenu();
    void pictureAndCaptionsWhole_data();
    void pictureAndCaptionsWhole();

private:
    // Adds one "Mail" entry in a new "Web" category and returns its ID. The entry has the fields
    // Username "bo", Password "s3" and url, the last two masked, a note, a file path that does not
    // exist, and the given auto-complete script.
    qint64 AddEntry(const QString& cmd, const QString& secureCode = QString());
    // Runs the main window's auto-complete; `inside` runs while the window is up.
    void OpenAndDrive(bool launch, std::function<void(LaunchWindow*)> inside);

    // Main window, application and database for one test.
    std::unique_ptr<MainWindowHarness> h;
    // Answers each modal window with the next handler queued on it, and records shown messages and
    // any window no handler expected.
    std::unique_ptr<ModalDriver> driver;
    // What the recording key back end logs, one line per event, such as "char b" for a typed
    // character.
    QStringList keys;
};

// Every key back end the code under test creates logs into keys, so a test reads what a run typed
// without a real keyboard. The default Fixed state has neither Caps Lock nor Shift down, which is
// the state in which hintLine expects Auto-complete to be enabled again. AbortParsing starts false
// in each test.
void TestAutofillWindow::init() {
    h = std::make_unique<MainWindowHarness>();
    h->Start();
    driver = std::make_unique<ModalDriver>();
    keys.clear();
    KeySynth::SetFactory([this] { return std::make_unique<RecordingKeySynth>(&keys); });
    KeyboardState::SetFixed(KeyboardState::Fixed{});
    Globals::AbortParsing = false;
}

void TestAutofillWindow::cleanup() {
    KeySynth::SetFactory({});
    KeyboardState::SetFixed(std::nullopt);
    // A launch window opened through Instance() alone, as in hintLine and position, stays alive
    // after its test. Deleting it here keeps the next test from inheriting it.
    if (LaunchWindow::Exists())
        delete LaunchWindow::Instance();
    // The driver goes before the harness that owns the windows it watches.
    driver.reset();
    h.reset();
}

qint64 TestAutofillWindow::AddEntry(const QString& cmd, const QString& secureCode) {
    const qint64 category = h->AddCategory(QStringLiteral("Web"));
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Mail");
    entry.names = {QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("url")};
    entry.values = {QStringLiteral("bo"), QStringLiteral("s3"), QStringLiteral("https://mail.example")};
    entry.masks = {QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("True")};
    entry.notes = QStringLiteral("a note");
    entry.file = QStringLiteral("/no/such/file");
    entry.secureCode = secureCode;
    const qint64 id = h->AddEntry(category, entry);
    // The script is written by SQL once the entry exists. No test can run without it, so a failure
    // ends the whole program with qFatal.
    if (!h->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET Cmd = ? WHERE ID = ?"), {cmd, id}) ||
        !h->app->DB->Commit())
        qFatal("could not set the script");
    // Refreshing both lists lets the main window's AutoComplete find the entry just added, whose
    // ID the launch window then reports as RecordNumber.
    h->window->UpdateCategoryList(0);
    h->window->UpdatePasswordList(0);
    return id;
}

// The handler is queued before AutoComplete, which returns only once the window is gone. The
// handler hands the window to inside, then clicks Close if inside left it open, so every call
// ends. The QPointer tells whether inside's actions, such as a run that closes the window, already
// deleted it. ran fails the test if no launch window appeared, and unexpected must stay empty, so
// any other modal window also fails it.
void TestAutofillWindow::OpenAndDrive(bool launch, std::function<void(LaunchWindow*)> inside) {
    bool ran = false;
    driver->QueueHandler([&ran, inside](QWidget* modal) {
        auto* window = qobject_cast<LaunchWindow*>(modal);
        QVERIFY(window);
        ran = true;
        QPointer<LaunchWindow> guard(window);
        inside(window);
        if (guard && guard->isVisible())
            guard->btnClose->click();
    });
    h->window->AutoComplete(launch);
    QVERIFY(ran);
    QVERIFY(driver->unexpected.isEmpty());
}

void TestAutofillWindow::fillsTheWindowAndHidesTheMainWindow() {
    const qint64 id = AddEntry(QStringLiteral("\t<Username>"));
    OpenAndDrive(false, [&](LaunchWindow* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Brindlecove Passwords - Mail"));
        QCOMPARE(w->RecordNumber, id);
        QCOMPARE(w->Listbox1->ListCount(), 3);
        // The masked password is drawn as stars in the list, while the field list behind it keeps
        // the real value.
        QCOMPARE(w->Listbox1->Cell(1, 1), QStringLiteral("**"));
        QCOMPARE(FieldList::Of(w->Listbox1)->Value(1), QStringLiteral("s3"));
        QCOMPARE(w->edFile->text(), QStringLiteral("/no/such/file"));
        QCOMPARE(w->edFile->cursorPosition(), 0);  // a long path shows from its start
        QCOMPARE(w->edNotes->toPlainText(), QStringLiteral("a note"));
        QCOMPARE(w->CmdStr, QStringLiteral("\t<Username>"));
        QVERIFY(w->btnOpen->isEnabled());
        // The window opens in its small form.
        QCOMPARE(w->height(), LaunchWindow::kSmallHeight);
        // While the window is up, the main window is hidden and the application is in
        // auto-complete mode; no Close has been pushed yet.
        QVERIFY(!h->window->isVisible());
        QVERIFY(h->app->AutoComplete);
        QVERIFY(!Globals::LaunchWindowClosePushed);
        // Never the keyboard's: the typed keys must reach the other application.
        QVERIFY(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(w->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    });
}

// Given the keyboard, Tab goes round the buttons (and the large form's list,
// notes and file row).
void TestAutofillWindow::keyboard() {
    AddEntry(QStringLiteral("\t<Username>"));
    OpenAndDrive(false, [&](LaunchWindow* w) {
        // Until the window holds the keyboard no control takes it: Qt would
        // take it away from a button in the middle of a click.
        QCOMPARE(w->btnAutoFill->focusPolicy(), Qt::NoFocus);
        // Only after TookKeyboard do the controls take Tab focus, starting on Auto-complete.
        w->TookKeyboard();
        QCOMPARE(w->focusWidget(), w->btnAutoFill);
        for (QWidget* control : std::initializer_list<QWidget*>{w->btnAutoFill, w->btnDetails, w->btnClose, w->Canvas2})
            QCOMPARE(control->focusPolicy(), Qt::TabFocus);
        // In the small form the field list stays out of the Tab order; Show details brings it into
        // that order, with the notes, the file row and Open.
        QCOMPARE(w->Listbox1->focusPolicy(), Qt::NoFocus);
        w->btnDetails->click();
        for (QWidget* control : std::initializer_list<QWidget*>{w->Listbox1, w->edNotes, w->edFile, w->btnOpen})
            QCOMPARE(control->focusPolicy(), Qt::TabFocus);
        // Hiding the details takes them out again.
        w->btnDetails->click();
        QCOMPARE(w->edNotes->focusPolicy(), Qt::NoFocus);
    });
}

// Return and Space push the button that has the keyboard, Auto-complete when
// the keyboard is elsewhere (the file row), each once the key is let go: no
// key of the user's is down while the run types.
void TestAutofillWindow::keysPushTheFocusedButton_data() {
    // typed says whether the run typed the first letter of "bo". closes says whether the window
    // went away through Close. large says whether the large form shows afterwards. Three keys on
    // four targets give twelve rows. On Show details the key toggles the form instead of starting
    // a run; on the file row it starts Auto-complete.
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("large");
    for (const auto& [name, key] :
         {std::pair{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}}) {
        QTest::addRow("%s on Auto-complete", name) << "btnAutoFill" << int(key) << true << false << false;
        QTest::addRow("%s on Close", name) << "btnClose" << int(key) << false << true << false;
        QTest::addRow("%s on Show details", name) << "btnDetails" << int(key) << false << false << true;
        QTest::addRow("%s on the file row", name) << "edFile" << int(key) << true << false << true;
    }
}

void TestAutofillWindow::keysPushTheFocusedButton() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(bool, typed);
    QFETCH(bool, closes);
    QFETCH(bool, large);
    // With closing after a run turned off, the window can go away only through Close, so closed
    // measures the Close button alone.
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("False"));
    AddEntry(QStringLiteral("\t<Username>"));
    bool closed = false;
    bool closePushed = false;
    bool largeAfter = false;
    OpenAndDrive(false, [&](LaunchWindow* w) {
        w->TookKeyboard();
        // The file row is reached in the large form only.
        if (focused == QLatin1String("edFile"))
            w->LargeWindow();
        auto* control = w->findChild<QWidget*>(focused);
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->focusWidget(), control);
        const QPointer<LaunchWindow> guard(w);
        // On the press nothing is typed and the window stays; the key acts only once it is
        // released.
        QTest::keyPress(control, Qt::Key(key));
        QVERIFY(keys.isEmpty());
        QVERIFY(w->isVisible());
        QTest::keyRelease(control, Qt::Key(key));
        // Close may have deleted the window, so every read after the release goes through the
        // guard.
        closed = !guard || !guard->isVisible();
        closePushed = Globals::LaunchWindowClosePushed;
        largeAfter = guard && guard->btnDetails->text() == QLatin1String("Hide details");
    });
    QCOMPARE(keys.contains(QStringLiteral("char b")), typed);
    QCOMPARE(closed, closes);
    QCOMPARE(closePushed, closes);
    // The form is checked only while the window still exists.
    if (!closes)
        QCOMPARE(largeAfter, large);
}

void TestAutofillWindow::closingByTheUser_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close") << false;
    QTest::newRow("Escape") << true;
}

void TestAutofillWindow::closingByTheUser() {
    QFETCH(bool, escape);
    AddEntry(QStringLiteral("\t<Username>"));
    QPoint where;
    OpenAndDrive(false, [&](LaunchWindow* w) {
        where = w->pos();
        if (escape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->btnClose->click();
        QVERIFY(!w->isVisible());
    });
    // Both ways count as the user's close. The main window is back and auto-complete mode has
    // ended. The window's last position is saved as prefLX and prefLY, and nothing was typed.
    QVERIFY(Globals::LaunchWindowClosePushed);
    QVERIFY(h->window->isVisible());
    QVERIFY(!h->app->AutoComplete);
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("prefLX")), QString::number(where.x()));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("prefLY")), QString::number(where.y()));
    QVERIFY(keys.isEmpty());
}

// The entry gets an empty script and a file that exists. Opening with launch true therefore opens
// that file and the url field's address, both caught by the desktop recorder.
void TestAutofillWindow::launchOpensFileAndFirstAddress() {
    QTemporaryFile file;
    QVERIFY(file.open());
    const qint64 id = AddEntry(QString());
    QVERIFY(
        h->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET File = ? WHERE ID = ?"), {file.fileName(), id}));
    QVERIFY(h->app->DB->Commit());
    Desktop::Recorder desktop;
    Desktop::SetRecorder(&desktop);
    OpenAndDrive(true, [](LaunchWindow*) {});
    QCOMPARE(desktop.launches, QStringList{file.fileName()});
    QCOMPARE(desktop.urls, QStringList{QStringLiteral("https://mail.example")});

    // With the recorder emptied, an opening with launch false opens neither the file nor the
    // address.
    desktop = {};
    OpenAndDrive(false, [](LaunchWindow*) {});
    QVERIFY(desktop.launches.isEmpty() && desktop.urls.isEmpty());
}

// abortAtPause answers the pause window with Abort rather than Continue; it matters only to
// scripts holding PAUSE. The pref is read without regard to case. DONTCLOSE keeps the window open
// only when the run reaches it, so an abort at the pause before it still closes the window. An
// empty script closes it as a finished run does.
void TestAutofillWindow::closeAfterRun_data() {
    QTest::addColumn<QString>("closePref");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<bool>("abortAtPause");
    QTest::addColumn<bool>("closes");
    QTest::newRow("closes") << "True"
                            << "\t<Username>" << false << true;
    QTest::newRow("pref in other case") << "true"
                                        << "\t<Username>" << false << true;
    QTest::newRow("pref off") << "False"
                              << "\t<Username>" << false << false;
    QTest::newRow("DONTCLOSE played") << "True"
                                      << "\t<Username>\tDONTCLOSE" << false << false;
    QTest::newRow("DONTCLOSE after an aborted pause") << "True"
                                                      << "\tPAUSE\tDONTCLOSE" << true << true;
    QTest::newRow("empty script") << "True"
                                  << "" << false << true;
}

void TestAutofillWindow::closeAfterRun() {
    QFETCH(QString, closePref);
    QFETCH(QString, cmd);
    QFETCH(bool, abortAtPause);
    QFETCH(bool, closes);
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), closePref);
    AddEntry(cmd);
    bool closedByRun = false;
    OpenAndDrive(false, [&](LaunchWindow* w) {
        // Queued for a pause window the run may open; a script without PAUSE leaves this handler
        // unused.
        driver->QueueHandler([abortAtPause](QWidget* pause) {
            ModalDriver::Click(pause, abortAtPause ? QStringLiteral("btnAbort") : QStringLiteral("btnContinue"));
        });
        QPointer<LaunchWindow> guard(w);
        w->btnAutoFill->click();
        // A run that closes the window may also delete it, hence the guard.
        closedByRun = !guard || !guard->isVisible();
    });
    // When the run leaves the window open, OpenAndDrive's own Close click is what sets
    // LaunchWindowClosePushed.
    QCOMPARE(closedByRun, closes);
    // Only the user's Close brings the program back to the front.
    QCOMPARE(Globals::LaunchWindowClosePushed, !closes);
    QVERIFY(h->window->isVisible());
}

// Continue lets the run go on past PAUSE and log one more key event, from the script's last step.
// Abort ends the run after "bo".
void TestAutofillWindow::pause_data() {
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("Continue") << false
                              << QStringList{QStringLiteral("char b"), QStringLiteral("char o"),
                                             QStringLiteral("key 48")};
    QTest::newRow("Abort") << true << QStringList{QStringLiteral("char b"), QStringLiteral("char o")};
}

void TestAutofillWindow::pause() {
    QFETCH(bool, abort);
    QFETCH(QStringList, typed);
    AddEntry(QStringLiteral("\t<Username>\tPAUSE\tTAB"));
    QString title;
    bool pauseIgnoredKeys = false;
    OpenAndDrive(false, [&](LaunchWindow* w) {
        driver->QueueHandler([&](QWidget* modal) {
            auto* pause = qobject_cast<PauseWindow*>(modal);
            QVERIFY(pause);
            title = pause->windowTitle();
            // Before the pause window holds the keyboard, Escape and Return push nothing, and the
            // window stays up for the steps below.
            QTest::keyClick(pause, Qt::Key_Escape);
            QTest::keyClick(pause, Qt::Key_Return);
            // Given the keyboard, Tab reaches both buttons, and Space pushes
            // the one that has it; Return and Escape on it do nothing.
            QCOMPARE(pause->btnContinue->focusPolicy(), Qt::NoFocus);
            pause->HoldKeyboard(true);
            QCOMPARE(pause->focusWidget(), pause->btnContinue);
            QCOMPARE(pause->btnAbort->focusPolicy(), Qt::TabFocus);
            QPushButton* answer = abort ? pause->btnAbort : pause->btnContinue;
            answer->setFocus(Qt::TabFocusReason);
            QTest::keyClick(answer, Qt::Key_Return);
            QTest::keyClick(answer, Qt::Key_Escape);
            // Read before Space is pressed: Return and Escape on the focused button must have left
            // the pause window open.
            pauseIgnoredKeys = pause->isVisible();
            QTest::keyClick(answer, Qt::Key_Space);
        });
        w->btnAutoFill->click();
    });
    QCOMPARE(title, QStringLiteral("Brindlecove Passwords"));
    QVERIFY(pauseIgnoredKeys);
    // Only typed characters and keys are compared; the log's other lines, such as begin, up and
    // end, are dropped.
    QStringList events = keys.filter(QRegularExpression(QStringLiteral("^(char|key)")));
    QCOMPARE(events, typed);
}

void TestAutofillWindow::secureCodeIsAskedAgainWhenItChanged_data() {
    QTest::addColumn<bool>("giveCode");
    QTest::addColumn<bool>("typed");
    QTest::newRow("refused") << false << false;
    QTest::newRow("given") << true << true;
}

// The entry has no code when the window opens. The code is set in the database while the window is
// up, so the Auto-complete click must read it again and ask for it. Refusing the prompt types
// nothing, while giving "42" lets the run type.
void TestAutofillWindow::secureCodeIsAskedAgainWhenItChanged() {
    QFETCH(bool, giveCode);
    QFETCH(bool, typed);
    const qint64 id = AddEntry(QStringLiteral("\t<Username>"));
    OpenAndDrive(false, [&](LaunchWindow* w) {
        QVERIFY(h->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET SecureCode = '42' WHERE ID = ?"), {id}));
        QVERIFY(h->app->DB->Commit());
        driver->QueueHandler([giveCode](QWidget* modal) {
            auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
            QVERIFY(prompt);
            if (giveCode) {
                prompt->edSecureCode->setText(QStringLiteral("42"));
                prompt->btnOK->click();
            } else {
                prompt->btnCancel->click();
            }
        });
        w->btnAutoFill->click();
        // No handler left over means the prompt did appear.
        QVERIFY(!driver->HandlersLeft());
    });
    QCOMPARE(keys.contains(QStringLiteral("char b")), typed);
}

// Close during a run: the run stops before its next key, then the window
// closes; a second click on Auto-complete meanwhile starts nothing.
void TestAutofillWindow::closingDuringARunStopsItFirst() {
    // The first typed character triggers a second Auto-complete click and then Close, both made
    // from inside the running script.
    AddEntry(QStringLiteral("\t<Username>\tTAB\t<Password>"));
    QPointer<LaunchWindow> window;
    KeySynth::SetFactory([&] {
        return std::make_unique<ActingKeySynth>(&keys, [&] {
            window->btnAutoFill->click();
            window->btnClose->click();
            // A Close asked for during the run does not take the window away while the run is
            // still going.
            QVERIFY(window && window->isVisible());
        });
    });
    OpenAndDrive(false, [&](LaunchWindow* w) {
        window = w;
        w->btnAutoFill->click();
        QVERIFY(!window || !window->isVisible());
    });
    // The log holds one begin, the four up entries the run sends before typing, "char b" and one
    // end. So the run stopped after its first character, before "o", and the second click began no
    // run of its own.
    QCOMPARE(keys, QStringList() << QStringLiteral("begin") << QStringLiteral("up 56") << QStringLiteral("up 58")
                                 << QStringLiteral("up 55") << QStringLiteral("up 59") << QStringLiteral("char b")
                                 << QStringLiteral("end"));
    QVERIFY(Globals::LaunchWindowClosePushed);
    QVERIFY(h->window->isVisible());
}

// The back end's begin fails with a reason. The user is shown that reason word for word, nothing
// is typed, and the window stays open although closing after a run is on.
void TestAutofillWindow::noDisplayIsSaidPlainly() {
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("True"));
    AddEntry(QStringLiteral("\t<Username>"));
    const QString reason = QStringLiteral("Auto-complete cannot type on this Wayland session.");
    KeySynth::SetFactory([&] {
        auto synth = std::make_unique<RecordingKeySynth>(&keys);
        synth->FailBeginWith(reason);
        return synth;
    });
    bool stayedOpen = false;
    OpenAndDrive(false, [&](LaunchWindow* w) {
        w->btnAutoFill->click();
        stayedOpen = w->isVisible();
    });
    QCOMPARE(driver->messages, QStringList{reason});
    QVERIFY(keys.isEmpty());
    QVERIFY(stayedOpen);
}

// Caps Lock, Shift and either form combine into one line. A warning replaces the details hint, and
// the large form adds the right-click line after either. With Shift alone the text begins with a
// space, and the row expects it exactly.
void TestAutofillWindow::hintLine_data() {
    QTest::addColumn<bool>("caps");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("large");
    QTest::addColumn<QString>("text");
    const QString rightClick = QStringLiteral("\nRight-click fields for copy to clipboard menu.");
    QTest::newRow("small") << false << false << false << "Click 'Show details' to display password details.";
    QTest::newRow("large") << false << false << true
                           << QStringLiteral("Click 'Hide details' to hide password details.") + rightClick;
    QTest::newRow("caps") << true << false << false << "CAPSLOCK is on, auto-complete will not work correctly.";
    QTest::newRow("shift") << false << true << false << " SHIFT is pressed, auto-complete will not work correctly.";
    QTest::newRow("both, large") << true << true << true
                                 << QStringLiteral(
                                        "CAPSLOCK is on, SHIFT is pressed, auto-complete will not work correctly.") +
                                        rightClick;
}

void TestAutofillWindow::hintLine() {
    QFETCH(bool, caps);
    QFETCH(bool, shift);
    QFETCH(bool, large);
    QFETCH(QString, text);
    // The window comes from Instance() without AutoComplete; cleanup deletes it.
    LaunchWindow* w = LaunchWindow::Instance();
    if (large)
        w->btnDetails->click();
    KeyboardState::SetFixed(KeyboardState::Fixed{caps, shift});
    QTRY_COMPARE_WITH_TIMEOUT(w->stInfo->text(), text, 1500);  // the one-second timer
    // While Caps Lock or Shift is down, both buttons are disabled.
    QCOMPARE(w->btnAutoFill->isEnabled(), !caps && !shift);
    QCOMPARE(w->btnDetails->isEnabled(), !caps && !shift);
    // Back to neither key down, a later tick of the timer enables Auto-complete again.
    KeyboardState::SetFixed(KeyboardState::Fixed{});
    QTRY_VERIFY_WITH_TIMEOUT(w->btnAutoFill->isEnabled(), 1500);
}

// What a run finds for the user (the typing helper's memory left unlocked)
// is told once in the program's run, in place of the hint line: the run that
// closes its window leaves it to the next window opened, and no run after
// that tells it again.
void TestAutofillWindow::aRunsNoteIsToldOnce() {
    // The script's content is irrelevant here: every back end created ends its run with the same
    // note.
    AddEntry(QStringLiteral("\t<Username>"));
    const QString note = KeySynth::MemoryUnlockedText();
    const QString hint = QStringLiteral("Click 'Show details' to display password details.");
    KeySynth::SetFactory([this, note] {
        auto synth = std::make_unique<RecordingKeySynth>(&keys);
        synth->EndWithNote(note);
        return synth;
    });
    QStringList shown;  // the hint line as each window opens, and after its run
    const auto runIn = [&](LaunchWindow* w) {
        shown << w->stInfo->text();
        const QPointer<LaunchWindow> guard(w);
        w->btnAutoFill->click();
        shown << (guard && guard->isVisible() ? guard->stInfo->text() : QStringLiteral("<closed>"));
    };
    // The first window closes itself after its run, so its note must wait for the next window.
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("True"));
    OpenAndDrive(false, runIn);
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("False"));
    OpenAndDrive(false, runIn);
    OpenAndDrive(false, runIn);
    // Trace: the first window opens on the hint, and its run closes it ("<closed>"). The second
    // window opens on the note the first run left and keeps it after its own run. The third opens
    // and ends on the hint, because the note was already told.
    QCOMPARE(shown, (QStringList{hint, QStringLiteral("<closed>"), note, note, hint, hint}));
    // Nothing is left waiting to be told.
    QVERIFY(KeySynth::UntoldNote().isEmpty());
}

// leftCentred and topCentred say which coordinate falls back to the centre. A left beyond the
// screen and a negative top each do so alone, leaving the other coordinate as stored. Text that is
// no number is compared with whatever SupMisc::Val makes of it.
void TestAutofillWindow::position_data() {
    QTest::addColumn<QString>("storedLeft");
    QTest::addColumn<QString>("storedTop");
    QTest::addColumn<bool>("leftCentred");
    QTest::addColumn<bool>("topCentred");
    QTest::addColumn<bool>("movedIn");  // to end at the screen's right and bottom edges
    QTest::newRow("nothing stored") << ""
                                    << "" << true << true << false;
    QTest::newRow("stored") << "30"
                            << "40" << false << false << false;
    QTest::newRow("left beyond the screen") << "99999"
                                            << "40" << true << false << false;
    QTest::newRow("negative top") << "30"
                                  << "-5" << false << true << false;
    QTest::newRow("not a number") << "abc"
                                  << "40" << false << false << false;
    // "W" and "H" stand for the available width and height.
    QTest::newRow("partly off the bottom right: moved in") << "W"
                                                           << "H" << false << false << true;
}

void TestAutofillWindow::position() {
    QFETCH(QString, storedLeft);
    QFETCH(QString, storedTop);
    QFETCH(bool, leftCentred);
    QFETCH(bool, topCentred);
    QFETCH(bool, movedIn);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // W and H become the available width and height, which would put the window's top-left corner
    // at the screen's bottom-right.
    SupPrefs::PutPref(QStringLiteral("prefLX"), storedLeft == "W" ? QString::number(screen.width()) : storedLeft);
    SupPrefs::PutPref(QStringLiteral("prefLY"), storedTop == "H" ? QString::number(screen.height()) : storedTop);
    LaunchWindow* w = LaunchWindow::Instance();
    if (movedIn) {
        // Its frame, once shown, ends at the edges.
        w->show();
        // The frame is known only once the window is shown, so the check waits for exposure, and
        // QTRY lets the move settle.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->frameGeometry().bottomRight(), screen.bottomRight());
        return;
    }
    // A centred coordinate is half the available size less half the window's, cut toward zero. For
    // an available width of 1920 the left is 960 - 212.5 = 747.5, so 747.
    QCOMPARE(w->x(), leftCentred ? static_cast<int>(screen.width() / 2.0 - 425 / 2.0) : SupMisc::Val(storedLeft));
    QCOMPARE(w->y(), topCentred ? static_cast<int>(screen.height() / 2.0 - 428 / 2.0) : SupMisc::Val(storedTop));
}

void TestAutofillWindow::fieldListMenu() {
    // An empty script: only the field list's menu is exercised.
    AddEntry(QString());
    QString copied;
    QList<QList<bool>> enabled;
    Desktop::Recorder desktop;
    Desktop::SetRecorder(&desktop);
    OpenAndDrive(false, [&](LaunchWindow* w) {
        w->LargeWindow();
        // A row is chosen and its context menu requested by emitting the list's signal directly,
        // at a fixed point.
        auto popAt = [&](int row) {
            w->Listbox1->SetListIndex(row);
            emit w->Listbox1->customContextMenuRequested(QPoint(5, 5));
        };
        // Each menu is answered by the action queued before it: a pick by caption, or a dismissal.
        driver->QueuePickNamed(QStringLiteral("Copy to clipboard"));
        popAt(1);  // masked password: its real value
        copied = Desktop::ClipboardText();
        driver->QueuePickNamed(QStringLiteral("Open URL"));
        popAt(2);  // "url", masked
        // The third menu, on the Username row, is dismissed; enabledSeen holds the enabled state
        // of each shown menu's actions.
        driver->QueueDismiss();
        popAt(0);
        enabled = driver->enabledSeen;
    });
    QCOMPARE(copied, QStringLiteral("s3"));
    QCOMPARE(desktop.urls, QStringList{QStringLiteral("https://mail.example")});
    // value(2) gives an empty list when fewer than three menus were seen, which fails the
    // comparison. On the Username row the first action is enabled and the second is not.
    QCOMPARE(enabled.value(2), (QList<bool>{true, false}));
}

// Larger text (a desktop at 144 dots per inch has it half as large again)
// widens the buttons: they keep clear of the picture beside them, and every
// caption stays whole, in both forms; the file row and the window grow taller.
void TestAutofillWindow::pictureAndCaptionsWhole_data() {
    QTest::addColumn<qreal>("textScale");
    QTest::newRow("usual text") << 1.0;
    QTest::newRow("text x1.5") << 1.5;
    QTest::newRow("text x2") << 2.0;
}

// The application font is enlarged for the whole window and restored by the scope guard however
// the test ends. The window is built directly, not through Instance(), and is deleted by the
// unique_ptr.
void TestAutofillWindow::pictureAndCaptionsWhole() {
    QFETCH(qreal, textScale);
    const QFont usual = QApplication::font();
    QFont larger = usual;
    larger.setPointSizeF(usual.pointSizeF() * textScale);
    QApplication::setFont(larger);
    const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
    std::unique_ptr<LaunchWindow> w(new LaunchWindow);
    w->show();
    // The small form is checked first, then the large one, on the same window.
    for (const bool large : {false, true}) {
        if (large)
            w->LargeWindow();
        // InfoStr fills the hint line, and processEvents lets the layout settle before any
        // geometry is read.
        w->InfoStr();
        QCoreApplication::processEvents();
        const QRect window = w->rect();
        const QRect picture = w->Canvas1->geometry();
        QVERIFY2(window.contains(picture), large ? "large form" : "small form");
        for (QWidget* control : w->findChildren<QWidget*>()) {
            // Only visible direct children of the window, other than the picture itself, are
            // checked.
            if (control == w->Canvas1 || control->parentWidget() != w.get() || !control->isVisibleTo(w.get()))
                continue;
            // Each control is grown by one pixel on every side, so merely touching the picture
            // counts as overlap.
            QVERIFY2(!control->geometry().adjusted(-1, -1, 1, 1).intersects(picture),
                     qPrintable(control->objectName()));
        }
        for (QPushButton* button : {w->btnAutoFill, w->btnDetails, w->btnClose}) {
            QVERIFY2(window.contains(button->geometry()), qPrintable(button->objectName()));
            // A caption is whole when the button is at least as wide as its size hint.
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
        }
        // The hint line is at least as tall as its text needs at its present width.
        QVERIFY(w->stInfo->heightForWidth(w->stInfo->width()) <= w->stInfo->height());
        // The file row is as high as its text needs, and the form ends below it.
        if (large)
            for (QWidget* control : std::initializer_list<QWidget*>{w->StaticText2, w->edFile, w->btnOpen}) {
                QVERIFY2(control->sizeHint().height() <= control->height(), qPrintable(control->objectName()));
                QVERIFY2(window.contains(control->geometry()), qPrintable(control->objectName()));
            }
        // The usual text keeps the forms' designed heights.
        if (textScale == 1.0)
            QCOMPARE(w->height(), large ? LaunchWindow::kLargeHeight : LaunchWindow::kSmallHeight);
    }
}

QTEST_MAIN(TestAutofillWindow)
#include "tst_autofill_window.moc"
