// The preferences window: every switch read from and written back to the
// preferences file, the master-password buttons and the trash button.
#include "autofill/LaunchWindow.h"
#include "browse/DeletedWindow.h"
#include "controls/HelpIcon.h"
#include "controls/SmartColorWell.h"
#include "core/App.h"
#include "data/SupPrefs.h"
#include "keystrokes/KeyboardState.h"
#include "keystrokes/RecordingKeySynth.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"
#include "settings/PrefsWindow.h"
#include "support/CommandEffects.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"
#include "support/ReadOnlyFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// Returns everything after the first '=' of the first line whose key part matches, so a value that
// itself holds '=' (for example "Location=/a=b" gives "/a=b") comes back whole. The "<missing>"
// result lets a comparison with "True" or "False" fail visibly when the key was never written.
QString StoredValue(const QString& prefsFile, const QString& key) {
    for (const QString& line : ReadLines(prefsFile)) {
        if (line.section(QLatin1Char('='), 0, 0) == key)
            return line.section(QLatin1Char('='), 1);
    }
    return QStringLiteral("<missing>");
}

// The five switches whose box is ticked exactly when the file says true. PermDelete is left out
// because its box reads the other way round, so loops over this list can expect ticked to mean
// "True".
const QStringList kSwitchKeys = {QStringLiteral("ConfirmDelete"), QStringLiteral("ClearAfterQuit"),
                                 QStringLiteral("Master"), QStringLiteral("DoubleClickEdit"),
                                 QStringLiteral("CloseAutoComplete")};

}  // namespace

// Each slot builds a fresh program through StartWith and gets the preferences window from
// PrefsWindow::Instance after the file is written. cleanup deletes whatever window survives and
// drops the harness, so no test sees another's window or file.
class TestSettingsPrefs : public QObject {
    Q_OBJECT

private:
    // Replaced by every StartWith and released in cleanup, so each test reads and writes its own
    // preferences file.
    std::unique_ptr<MainWindowHarness> harness;
    // Installed through Desktop::SetRecorder only by the tests that check launches. cleanup
    // uninstalls it and resets it to an empty recorder.
    Desktop::Recorder desktop;

    // A started program whose preferences file then holds exactly `lines`.
    void StartWith(const QStringList& lines) {
        harness = std::make_unique<MainWindowHarness>();
        harness->Start();
        // The lines are written after Start and before any window exists. Instance then builds the
        // window from exactly these lines rather than from whatever Start left in the file.
        QVERIFY(WriteLines(harness->home.PrefsFile(), lines));
    }

    // Reads the harness's current preferences file, so it sees what the last OK wrote.
    QString Stored(const QString& key) const { return StoredValue(harness->home.PrefsFile(), key); }

    // A new window after the last one closed: closing destroys it.
    static PrefsWindow* Reopen() {
        // Runs the pending deferred deletions so the closed window is really gone before Instance
        // is asked. The warning marks the case where it survived, and the next window could then
        // show unsaved ticks instead of the file's values.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (PrefsWindow::Exists())
            qWarning("the closed preferences window still exists");
        return PrefsWindow::Instance();
    }

    // What a program with one entry "Mail" (script "<Username>") visibly
    // does, for the control of one preference, after the preferences window
    // stored its value: the reader of that preference acts on it.
    QString EffectOf(const QString& control) {
        // Builds one category "Web" holding the entry "Mail", whose script types a tab and then
        // the Username value "bo". The two list updates at index 0 show it as the first row, and
        // the delete, double-click and auto-complete branches all act on that row.
        MainWindow* main = harness->window;
        MainWindowHarness::Entry mail;
        mail.description = QStringLiteral("Mail");
        mail.names = QStringList{QStringLiteral("Username")};
        mail.values = QStringList{QStringLiteral("bo")};
        mail.cmd = QStringLiteral("\t<Username>");
        harness->AddEntry(harness->AddCategory(QStringLiteral("Web")), mail);
        main->UpdateCategoryList(0);
        main->UpdatePasswordList(0);
        // Launches and clipboard calls go to the recorder, so effects are observed without
        // reaching the real desktop.
        Desktop::SetRecorder(&desktop);
        // The driver answers every modal dialog that opens during the effect and records its
        // questions and messages.
        ModalDriver driver;
        if (control == QLatin1String("cbConfirm")) {
            main->DeletePassword();
            // A non-empty question list means the delete asked for confirmation before acting.
            return driver.questions.isEmpty() ? QStringLiteral("not asked") : QStringLiteral("asked first");
        }
        if (control == QLatin1String("cbPermDelete")) {
            main->DeletePassword();
            // One row in "Deleted" means the entry went to the trash; zero means it was removed
            // outright.
            return harness->RowCount("Deleted") == 1 ? QStringLiteral("in the trash") : QStringLiteral("gone for good");
        }
        if (control == QLatin1String("cbDoubleClickEdit")) {
            // Records what the double-click opens. The expected results are a PasswordWindow
            // titled "Mail" when editing is on, or a LaunchWindow when it is off.
            CommandEffects seen(driver, main, &desktop, 1);
            QTest::mouseDClick(main->PasswordListBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                               main->PasswordListBox->RowRect(0).center());
            return seen.Seen().join(u'|');
        }
        if (control == QLatin1String("cbMaster")) {
            // The database must hold a key before the master setting can hide the window on
            // minimise. "no key" keeps a failed setup from passing as "shown".
            if (!harness->app->DB->Encrypt(QStringLiteral("not a real password")))
                return QStringLiteral("no key");
            main->showMinimized();
            // Waits up to 1000 ms for the main window to hide. Minimising alone leaves it not
            // hidden, so only the locking behaviour passes this wait.
            return QTest::qWaitFor([main] { return main->isHidden(); }, 1000) ? QStringLiteral("locked on minimise")
                                                                              : QStringLiteral("shown");
        }
        if (control == QLatin1String("cbClearAfterQuit")) {
            Desktop::SetClipboardText(QStringLiteral("copied"));
            // Runs the program's close handling, which is where the clear-after-quit preference is
            // read.
            harness->app->Event_Close();
            return Desktop::ClipboardText().isEmpty() ? QStringLiteral("emptied at quit")
                                                      : QStringLiteral("kept at quit");
        }
        // The auto-complete window: its background, and whether a run closes it.
        QStringList typed;
        // Auto-fill keystrokes are collected in `typed` by a recording synthesizer instead of
        // being sent to the desktop. The fixed keyboard state keeps the run independent of keys
        // actually held down.
        KeySynth::SetFactory([&typed] { return std::make_unique<RecordingKeySynth>(&typed); });
        KeyboardState::SetFixed(KeyboardState::Fixed{});
        QString effect;
        // Both remaining controls (cbCloseAuto and ColourPick) are observed inside the launch
        // window that AutoComplete opens modally. Modals of any other type are ignored.
        driver.QueueHandler([&effect, control](QWidget* modal) {
            auto* launch = qobject_cast<LaunchWindow*>(modal);
            if (!launch)
                return;
            // Clicking auto-fill may close and delete the window. The guard then becomes null,
            // which counts as "closed after a run" and also prevents a click on a dead window.
            QPointer<LaunchWindow> guard(launch);
            if (control == QLatin1String("ColourPick")) {
                // The well's colour as a hex string, compared with the colour picked and stored in
                // the preferences window.
                effect = launch->CW->getColorAsHexString();
            } else {
                launch->btnAutoFill->click();
                effect = guard && guard->isVisible() ? QStringLiteral("open after a run")
                                                     : QStringLiteral("closed after a run");
            }
            // Closes the window if it is still open, so the modal loop ends and AutoComplete
            // returns.
            if (guard && guard->isVisible())
                guard->btnClose->click();
        });
        main->AutoComplete(false);
        // Puts the real synthesizer and keyboard state back, so later effects and tests are not
        // recorded.
        KeySynth::SetFactory({});
        KeyboardState::SetFixed(std::nullopt);
        return effect;
    }

    // Maps a preference key to its box. Any key not listed, PermDelete included, yields
    // cbPermDelete.
    static QCheckBox* Box(PrefsWindow* w, const QString& key) {
        if (key == QLatin1String("ConfirmDelete"))
            return w->cbConfirm;
        if (key == QLatin1String("ClearAfterQuit"))
            return w->cbClearAfterQuit;
        if (key == QLatin1String("Master"))
            return w->cbMaster;
        if (key == QLatin1String("DoubleClickEdit"))
            return w->cbDoubleClickEdit;
        if (key == QLatin1String("CloseAutoComplete"))
            return w->cbCloseAuto;
        return w->cbPermDelete;
    }

private slots:
    // Deletes a window that a test left open, so the next Instance is built from the next test's
    // file. Also drops the recorder and the help-file override before the harness goes.
    void cleanup() {
        if (PrefsWindow::Exists())
            delete PrefsWindow::Instance();
        Desktop::SetRecorder(nullptr);
        desktop = Desktop::Recorder();
        MainWindow::SetHelpFileOverride(QString());
        harness.reset();
    }

    // With only an unrelated key in the file, every switch shows its default: the five unticked
    // and the trash box ticked. OK then writes all eight keys (five switches, PermDelete,
    // AutoColour, Location) and closes the window.
    void emptyFileShowsDefaultsAndOkWritesAllEight() {
        StartWith({QStringLiteral("CIdx=0")});
        PrefsWindow* w = PrefsWindow::Instance();
        for (const QString& key : kSwitchKeys)
            QVERIFY2(!Box(w, key)->isChecked(), qPrintable(key));
        QVERIFY(w->cbPermDelete->isChecked());
        QVERIFY(w->btnManage->isEnabled());
        QCOMPARE(w->ColourPick->getColorAsHexString(), QStringLiteral("#FFB91B"));
        QCOMPARE(w->edLocation->text(), harness->app->LocationFolder());
        QCOMPARE(w->TabPanel1->currentIndex(), 0);
        w->btnSave->click();
        QVERIFY(!w->isVisible());
        for (const QString& key : kSwitchKeys)
            QCOMPARE(Stored(key), QStringLiteral("False"));
        QCOMPARE(Stored(QStringLiteral("PermDelete")), QStringLiteral("False"));
        QCOMPARE(Stored(QStringLiteral("AutoColour")), QStringLiteral("#FFB91B"));
        QCOMPARE(Stored(QStringLiteral("Location")), harness->app->LocationFolder());
    }

    // Only "True" in any letter case ticks a box, and it is rewritten as "True"; "1" counts as
    // false. For PermDelete the reading is inverted: "TRUE" unticks the box, while "False" or any
    // unrecognised word such as "yes" ticks it and is stored as "False".
    void switchRoundTrips_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("afterOk");
        for (const QString& key : kSwitchKeys) {
            QTest::addRow("%s True", qPrintable(key)) << key << "True" << true << "True";
            QTest::addRow("%s true", qPrintable(key)) << key << "true" << true << "True";
            QTest::addRow("%s 1", qPrintable(key)) << key << "1" << false << "False";
        }
        // Stored the other way round: "True" deletes for good, so the box is unticked.
        QTest::newRow("PermDelete True") << "PermDelete"
                                         << "TRUE" << false << "True";
        QTest::newRow("PermDelete False") << "PermDelete"
                                          << "False" << true << "False";
        QTest::newRow("PermDelete other") << "PermDelete"
                                          << "yes" << true << "False";
    }

    void switchRoundTrips() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        QFETCH(QString, afterOk);
        // The file holds only the key under test, so no other line can influence the box.
        StartWith({key + u'=' + stored});
        PrefsWindow* w = PrefsWindow::Instance();
        QCOMPARE(Box(w, key)->isChecked(), ticked);
        w->btnSave->click();
        QCOMPARE(Stored(key), afterOk);

        // Flipped in a new window, it flips in the file.
        w = Reopen();
        QCOMPARE(Box(w, key)->isChecked(), ticked);
        Box(w, key)->click();
        w->btnSave->click();
        // After the click the box shows !ticked. The five switches store "True" for a ticked box,
        // hence !ticked. PermDelete stores "True" for an unticked box, hence ticked. Example: the
        // "PermDelete False" row starts ticked, the click unticks it, and "True" is stored.
        const bool storesTrue = (key == QLatin1String("PermDelete")) ? ticked : !ticked;
        QCOMPARE(Stored(key), storesTrue ? QStringLiteral("True") : QStringLiteral("False"));
    }

    // When the preferences file cannot be written, OK says so and stores
    // none of the eight: the window stays open with the choices made, the
    // file is as it was, and OK stores them once it can.
    void failedSaveIsToldAndTheWindowStays_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("folder not writable") << "read-only";
        QTest::newRow("disk full") << "full";
    }

    void failedSaveIsToldAndTheWindowStays() {
        QFETCH(QString, fault);
        StartWith({QStringLiteral("ConfirmDelete=True"), QStringLiteral("AutoColour=#FFFFFF")});
        const QString prefsFile = harness->home.PrefsFile();
        // The exact bytes, so any partial write, truncation or rewrite is caught, not just changed
        // values.
        const QByteArray before = ReadAll(prefsFile);
        PrefsWindow* w = PrefsWindow::Instance();
        w->show();
        // Flips ConfirmDelete from ticked to unticked and ClearAfterQuit to ticked, so a later
        // successful OK can be told apart from the original file.
        w->cbConfirm->click();
        w->cbClearAfterQuit->click();
        ModalDriver driver;
        {
            // Both faults live only inside this block. Leaving it lifts the read-only folder or
            // the size limit before the second OK further down.
            std::optional<ReadOnlyFolder> readOnly;
            std::optional<FileSizeLimit> full;
            if (fault == QLatin1String("read-only")) {
                readOnly.emplace(harness->home.PrefsFolder());
                QVERIFY(readOnly->Refuses());
            } else {
                // Caps file size at the present file's length. Writing all eight keys needs more,
                // so the save fails partway.
                full.emplace(rlim_t(before.size()));
            }
            w->btnSave->click();
        }
        QCOMPARE(driver.messages,
                 QStringList{QStringLiteral("Your preferences cannot be stored in the preferences file %1, so they "
                                            "were not saved.")
                                 .arg(prefsFile)});
        QVERIFY(w->isVisible());
        QVERIFY(!w->cbConfirm->isChecked());
        QVERIFY(w->cbClearAfterQuit->isChecked());
        QCOMPARE(ReadAll(prefsFile), before);
        // Matching the file name followed by anything must find only the file itself, so a failed
        // save leaves no temporary or backup file beside it.
        QCOMPARE(QDir(harness->home.PrefsFolder()).entryList({QFileInfo(prefsFile).fileName() + u'*'}),
                 QStringList{QFileInfo(prefsFile).fileName()});

        // The faults are lifted now, so the same window's OK succeeds without another message and
        // stores the choices still shown.
        w->btnSave->click();
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(!w->isVisible());
        QCOMPARE(Stored(QStringLiteral("ConfirmDelete")), QStringLiteral("False"));
        QCOMPARE(Stored(QStringLiteral("ClearAfterQuit")), QStringLiteral("True"));
    }

    void colourRewrittenInUpperCase() {
        StartWith({QStringLiteral("AutoColour=#12ab3c")});
        PrefsWindow* w = PrefsWindow::Instance();
        QCOMPARE(w->ColourPick->getColorAsHexString(), QStringLiteral("#12AB3C"));
        // The hook stands in for the colour dialog and returns (1, 2, 255), which is stored as
        // "#0102FF". Resetting it to null restores the real dialog for later tests.
        SmartColorWell::SelectColor = [](const QColor&, const QString&) { return QColor(1, 2, 255); };
        w->ColourPick->pickColor();
        SmartColorWell::SelectColor = nullptr;
        w->btnSave->click();
        QCOMPARE(Stored(QStringLiteral("AutoColour")), QStringLiteral("#0102FF"));
    }

    // The well as the window shows it (what was last painted there) is its
    // plain look while the window is active, with the keyboard elsewhere, and
    // dimmed while another window is active or its page is disabled.
    void colourWellDimmedOnlyWhenItShouldBe() {
        StartWith({QStringLiteral("AutoColour=#FFB91B")});
        // The unique_ptr deletes the window when the test ends, so cleanup finds none left.
        std::unique_ptr<PrefsWindow> w(PrefsWindow::Instance());
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        SmartColorWell* well = w->ColourPick;
        QVERIFY(!well->hasFocus());
        // The well's rectangle in window coordinates, so it can be cut from a screen grab of the
        // whole window.
        const QRect place(well->mapTo(w.get(), QPoint(0, 0)), well->size());
        // A screen grab shows what was last painted on screen, unlike grab(), which paints the
        // well afresh.
        const auto shown = [&] { return w->screen()->grabWindow(w->winId()).toImage().copy(place); };
        // Drawn afresh, the well has the look its state calls for.
        const QImage look = well->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto plain = [&] { return shown().convertToFormat(QImage::Format_RGB32) == look; };
        QTRY_VERIFY(plain());

        // Activating another window should repaint the well dimmed, so the screen no longer
        // matches the reference.
        QWidget other;
        other.resize(60, 60);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!plain());

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_VERIFY(plain());

        // Disabling the page that holds the well dims it as well. Re-enabling it must restore the
        // plain look.
        well->parentWidget()->setEnabled(false);
        QTRY_VERIFY(!plain());
        well->parentWidget()->setEnabled(true);
        QTRY_VERIFY(plain());
    }

    void cancelAndEscapeStoreNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
    }

    void cancelAndEscapeStoreNothing() {
        QFETCH(QString, how);
        StartWith({QStringLiteral("ConfirmDelete=True"), QStringLiteral("AutoColour=#FFFFFF")});
        const QByteArray before = ReadAll(harness->home.PrefsFile());
        PrefsWindow* w = PrefsWindow::Instance();
        // Unticks both boxes, so a window that stored anything would change the file or the
        // reopened boxes.
        w->cbConfirm->click();
        w->cbPermDelete->click();
        if (how == QLatin1String("Escape"))
            QTest::keyClick(w->cbConfirm, Qt::Key_Escape);
        else if (how == QLatin1String("Cancel"))
            w->btnCancel->click();
        else
            w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(ReadAll(harness->home.PrefsFile()), before);
        w = Reopen();
        // The new window shows the file again: ConfirmDelete from "True", and PermDelete ticked
        // because the file has no such key.
        QVERIFY(w->cbConfirm->isChecked());
        QVERIFY(w->cbPermDelete->isChecked());
        w->close();
    }

    // Manage is enabled exactly while deleted entries go to the trash, which is while cbPermDelete
    // is ticked.
    void manageFollowsSaveDeleted() {
        StartWith({QStringLiteral("PermDelete=True")});
        PrefsWindow* w = PrefsWindow::Instance();
        QVERIFY(!w->cbPermDelete->isChecked());
        QVERIFY(!w->btnManage->isEnabled());
        w->cbPermDelete->click();
        QVERIFY(w->btnManage->isEnabled());
        w->cbPermDelete->click();
        QVERIFY(!w->btnManage->isEnabled());
        w->close();
    }

    void missingLocationFallsBackToTheDataFolder() {
        StartWith({});
        // Points Location at a folder that does not exist. The window shows the preferences folder
        // instead, and OK stores that folder.
        QVERIFY(WriteLines(harness->home.PrefsFile(),
                           {QStringLiteral("Location=") + harness->home.Path(QStringLiteral("gone/"))}));
        PrefsWindow* w = PrefsWindow::Instance();
        QCOMPARE(w->edLocation->text(), harness->home.PrefsFolder());
        w->btnSave->click();
        QCOMPARE(Stored(QStringLiteral("Location")), harness->home.PrefsFolder());
    }

    void removeFollowsTheKey() {
        StartWith({});
        PrefsWindow* w = PrefsWindow::Instance();
        // With no encryption key, Remove stays disabled on either tab.
        QVERIFY(!w->btnRemove->isEnabled());
        w->TabPanel1->setCurrentIndex(1);
        QVERIFY(!w->btnRemove->isEnabled());

        ModalDriver driver;
        // Each queued handler serves the next modal in turn: first the set dialog, then a refused
        // removal, then an accepted one.
        driver.QueueHandler([](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeMasterWindow*>(modal);
            QVERIFY(dialog);
            dialog->edNew->setText(QStringLiteral("Secret"));
            dialog->edRepeat->setText(QStringLiteral("Secret"));
            dialog->btnOk->click();
        });
        w->btnSet->click();
        QCOMPARE(harness->app->DB->EncryptionKey(), QStringLiteral("Secret"));
        QVERIFY(w->btnRemove->isEnabled());

        // Rejecting the removal dialog keeps the key, so Remove stays enabled.
        driver.QueueHandler([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        w->btnRemove->click();
        QVERIFY(w->btnRemove->isEnabled());

        driver.QueueHandler([](QWidget* modal) {
            auto* dialog = qobject_cast<RemoveMasterWindow*>(modal);
            QVERIFY(dialog);
            dialog->edCurrent->setText(QStringLiteral("Secret"));
            dialog->btnOk->click();
        });
        w->btnRemove->click();
        QCOMPARE(harness->app->DB->EncryptionKey(), QString());
        QVERIFY(!w->btnRemove->isEnabled());
        // The whole sequence produced no message boxes and no modal that lacked a handler.
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(driver.unexpected.isEmpty());
        w->close();
    }

    void clearAfterQuitTakesEffect() {
        StartWith({});
        PrefsWindow* w = PrefsWindow::Instance();
        w->cbClearAfterQuit->click();
        w->btnSave->click();
        Desktop::SetClipboardText(QStringLiteral("copied"));
        harness->app->Event_Close();
        QCOMPARE(Desktop::ClipboardText(), QString());
    }

    // Set in the window and stored by OK, each preference takes effect where
    // the program reads it.
    void preferencesTakeEffect_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");  // "on", "off" or a colour
        QTest::addColumn<QString>("effect");
        // Each row is named after its control and value, for example "cbConfirm on".
        const auto row = [](const char* control, const char* value, const char* effect) {
            QTest::addRow("%s %s", control, value)
                << QString::fromLatin1(control) << QString::fromLatin1(value) << QString::fromUtf8(effect);
        };
        row("cbConfirm", "on", "asked first");
        row("cbConfirm", "off", "not asked");
        row("cbPermDelete", "on", "in the trash");
        row("cbPermDelete", "off", "gone for good");
        // With double-click editing on, the entry opens for editing; with it off, the double-click
        // runs it in the launch window.
        row("cbDoubleClickEdit", "on", "PasswordWindow \"Mail\"");
        row("cbDoubleClickEdit", "off", "LaunchWindow");
        row("cbMaster", "on", "locked on minimise");
        row("cbMaster", "off", "shown");
        row("cbClearAfterQuit", "on", "emptied at quit");
        row("cbClearAfterQuit", "off", "kept at quit");
        row("cbCloseAuto", "on", "closed after a run");
        row("cbCloseAuto", "off", "open after a run");
        row("ColourPick", "#0102FF", "#0102FF");
        row("ColourPick", "#FFFFFF", "#FFFFFF");
    }

    void preferencesTakeEffect() {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, effect);
        StartWith({});
        // The main window must be on screen for the minimise and double-click effects to be
        // observable.
        QVERIFY(QTest::qWaitForWindowExposed(harness->window));
        PrefsWindow* w = PrefsWindow::Instance();
        if (control == QLatin1String("ColourPick")) {
            SmartColorWell::SelectColor = [value](const QColor&, const QString&) { return QColor(value); };
            w->ColourPick->pickColor();
            SmartColorWell::SelectColor = nullptr;
        } else {
            // The box is found by object name, so the control names in the rows must match the
            // objectName set on each box.
            auto* box = w->findChild<QCheckBox*>(control);
            QVERIFY(box);
            // Clicks only when the box differs from the wanted state, so the test does not depend
            // on the default.
            if (box->isChecked() != (value == QLatin1String("on")))
                box->click();
        }
        w->btnSave->click();
        // The effect is observed after OK, so it proves the stored value is the one the program
        // reads.
        QCOMPARE(EffectOf(control), effect);
    }

    void manageOpensTheTrash() {
        StartWith({});
        // One trashed entry "Fridge" in category "Home", which the trash window must list in its
        // first row.
        harness->AddTrashed(harness->AddCategory(QStringLiteral("Home")), QStringLiteral("Fridge"));
        harness->window->UpdateCategoryList(0);
        PrefsWindow* w = PrefsWindow::Instance();
        ModalDriver driver;
        QStringList seen;
        driver.QueueHandler([&seen](QWidget* modal) {
            auto* trash = qobject_cast<DeletedWindow*>(modal);
            if (!trash)
                return;
            // The first row's first two cells joined with '/', to check both category and entry
            // name.
            seen << trash->windowTitle() << trash->Listbox1->Cell(0, 0) + u'/' + trash->Listbox1->Cell(0, 1);
            trash->btnClose->click();
        });
        w->btnManage->click();
        QCOMPARE(seen, (QStringList{"Deleted Passwords", "Home/Fridge"}));
        // Closing the trash window destroys it.
        QVERIFY(!DeletedWindow::Exists());
        QVERIFY(driver.unexpected.isEmpty());
        w->close();
    }

    void helpIconOpensTheGuide() {
        StartWith({});
        const QString guide = harness->home.Path(QStringLiteral("help.pdf"));
        // Just a PDF header, so the file exists and can be launched. The override makes help open
        // this file, and the recorder catches the launch instead of a viewer opening.
        QVERIFY(WriteFile(guide, "%PDF-1.4\n"));
        MainWindow::SetHelpFileOverride(guide);
        Desktop::SetRecorder(&desktop);
        PrefsWindow* w = PrefsWindow::Instance();
        // Canvas2 is the help icon; a click on it must launch the guide exactly once.
        QTest::mouseClick(w->Canvas2, Qt::LeftButton);
        QCOMPARE(desktop.launches, QStringList{guide});
        w->close();
    }

    void showPrefsOpensTheWindowModally() {
        StartWith({});
        ModalDriver driver;
        bool shown = false;
        // ShowPrefs does not return while the window is modal, so the handler checks the window
        // and cancels it to let the test go on.
        driver.QueueHandler([&shown](QWidget* modal) {
            auto* prefs = qobject_cast<PrefsWindow*>(modal);
            shown = prefs && prefs->windowTitle() == QLatin1String("Preferences");
            if (prefs)
                prefs->btnCancel->click();
        });
        harness->window->ShowPrefs();
        QVERIFY(shown);
        QVERIFY(driver.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestSettingsPrefs)
#include "tst_settings_prefs.moc"
