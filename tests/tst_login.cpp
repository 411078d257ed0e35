// Unlocking an encrypted database at start and on reopen; while locked, no
// window holds a category name or an entry title.
#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "security/LogInWindow.h"
#include "support/ModalDriver.h"
#include "support/SecretWatch.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The key used in most tests. In lower case it is refused as a wrong password, because letter case
// counts. With spaces around it, it still unlocks, because the prompt trims what is typed.
const QString kKey = QStringLiteral("Brass Lantern 7");
// These texts are compared exactly against the prompt's label and the driver's recorded messages.
const QString kUnlockLine = QStringLiteral("Enter master password to unlock the database:");
const QString kNewDatabaseLine = QStringLiteral("Enter a master password for the new database, do not forget it!");
// This is the message after a wrong password at start-up. On reopen, reopenAfterHiding expects
// kInvalid instead.
const QString kIncorrect = QStringLiteral("You entered an incorrect password.");
const QString kInvalid = QStringLiteral("You entered an invalid password, try again.");

// Two categories; the first one ("Alpha" once sorted) holds two entries.
void MakeDatabase(const QString& path, const QString& key) {
    // reopenAfterHiding passes an empty key for its row without a key. Every other caller passes
    // kKey or another non-empty key.
    TestDatabase data(path, key);
    data.AddCategory(QStringLiteral("Beta"));
    // Alpha is added second, yet the tests expect it at category index 0 with the heading
    // "Passwords - Alpha". Its place comes from the list's order, not from the order of insertion.
    const qint64 alpha = data.AddCategory(QStringLiteral("Alpha"));
    for (const QString& description : {QStringLiteral("Bank"), QStringLiteral("Mail")})
        data.AddEntry(alpha, description);
}

// What one prompt looked like when it came up.
struct PromptSeen {
    // The window title when the modal came up. For a modal that is not the prompt, this holds a
    // marker plus the class name instead.
    QString title;
    QString label;
    // The password field's text on arrival. Tests expect it to be empty, so a rejected try must
    // not be left in the field for the next prompt.
    QString field;
    // True when the field's echo mode is Password, so typed characters are hidden.
    bool masked = false;
    // Whether the reveal box was ticked on arrival. Tests expect it off.
    bool revealTicked = true;
};

// How a queued handler ends the prompt. Ok clicks the Ok button, Return presses the key inside the
// field, and Quit clicks Cancel.
enum class Answer { Ok, Return, Quit };

// Records one modal and returns it as the prompt. Any other modal is recorded under a "not the
// prompt:" title with its class name and then closed. This keeps the run going, and the title and
// count comparisons then fail.
LogInWindow* AsPrompt(QWidget* modal, QList<PromptSeen>& seen) {
    auto* prompt = qobject_cast<LogInWindow*>(modal);
    if (!prompt) {
        seen << PromptSeen{QStringLiteral("not the prompt: ") + modal->metaObject()->className(), {}, {}, false, false};
        modal->close();
        return nullptr;
    }
    // The record is read before anything is typed, so it shows what the prompt itself came up
    // with.
    seen << PromptSeen{prompt->windowTitle(), prompt->StaticText1->text(), prompt->edPassword->text(),
                       prompt->edPassword->echoMode() == QLineEdit::Password, prompt->cbReveal->isChecked()};
    return prompt;
}

// Queues one answer for a later modal. Callers queue answers in the order they expect prompts to
// appear, e.g. a wrong key first, then the right one.
void QueuePrompt(ModalDriver& driver, QList<PromptSeen>& seen, const QString& typed, Answer answer = Answer::Ok) {
    // The lambda holds seen by reference, so seen must outlive the handler's use. typed and answer
    // are copied into it.
    driver.QueueHandler([&seen, typed, answer](QWidget* modal) {
        LogInWindow* prompt = AsPrompt(modal, seen);
        if (!prompt)
            return;
        // The answer is typed only after AsPrompt has taken its snapshot of the field.
        prompt->edPassword->setText(typed);
        // After Ok or Return closes the prompt, the field must be empty. Otherwise the record's
        // title is overwritten, so the title check in the test fails. A quit is not checked.
        if (answer == Answer::Quit)
            prompt->btnCancel->click();
        else if (answer == Answer::Return)
            QTest::keyClick(prompt->edPassword, Qt::Key_Return);
        else
            prompt->btnOk->click();
        // A taken answer is not left in the field.
        if (answer != Answer::Quit && !prompt->isVisible() && !prompt->edPassword->text().isEmpty())
            seen.last().title = QStringLiteral("answer left in the field");
    });
}

// Every text an accessibility client could read in the program: from the
// application's root, as a screen reader goes, and from every window, hidden
// ones too.
QStringList AccessibleTexts() {
    // Offscreen no client is active, so Qt tells the lists' accessible
    // tables nothing of their rows' changes: each walk starts from fresh ones,
    // as a client that connects then would.
    for (QWidget* window : QApplication::topLevelWidgets())
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(view)));
    // Collects texts in walk order and keeps duplicates.
    QStringList texts;
    // Depth-first over the accessibility tree, taking each node's name, description and value. A
    // null or invalid interface ends that branch.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
        if (!face || !face->isValid())
            return;
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            texts << face->text(kind);
        for (int child = 0; child < face->childCount(); ++child)
            walk(face->child(child));
    };
    // Windows reached from both the application root and the top-level loop contribute their texts
    // twice. NamesIn only asks whether a name occurs, so duplicates change nothing.
    walk(QAccessible::queryAccessibleInterface(qApp));
    for (QWidget* window : QApplication::topLevelWidgets())
        walk(QAccessible::queryAccessibleInterface(window));
    return texts;
}

// The category names and entry titles of MakeDatabase found in `texts`.
QStringList NamesIn(const QStringList& texts) {
    // The result follows the fixed order Alpha, Beta, Bank, Mail, whatever order the texts came
    // in. That is why comparisons use that order.
    QStringList found;
    // QStringList::filter matches substrings case-sensitively. A heading such as "Passwords -
    // Alpha" therefore counts as Alpha.
    for (const char* name : {"Alpha", "Beta", "Bank", "Mail"})
        if (!texts.filter(name).isEmpty())
            found << name;
    return found;
}

}  // namespace

// init gives each test a fresh home and App. cleanup deletes the main window, if one was made,
// before dropping the home.
class TestLogIn : public QObject {
    Q_OBJECT

private:
    // Owns the test folders and the App made in init. app points at that App and is reset to null
    // whenever the App goes away.
    std::unique_ptr<TestHome> home;
    App* app = nullptr;

    // Starts the program on the database made for the test.
    void Start() { app->Event_Open(); }
    // Starts it on an encrypted database, the right password typed, set to
    // ask for the master password again when it comes back from hiding.
    void StartLocking(ModalDriver& driver, QList<PromptSeen>& seen) {
        // A fresh encrypted database at the home's path, unlocked with kKey.
        MakeDatabase(home->DatabasePath(), kKey);
        // Queued before Start, so the start-up prompt finds its answer.
        QueuePrompt(driver, seen, kKey);
        Start();
        // Master is set only after the start-up unlock, so only the later reopen is affected by
        // it.
        SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
    }
    // Closes the main window (which hides it) and asks for it again.
    void HideAndReopen() {
        // close hides the main window rather than deleting it. Instance() later returns the same
        // window.
        MainWindow::Instance()->close();
        QVERIFY(app->WasClosed);
        QVERIFY(!MainWindow::Instance()->isVisible());
        // Sends the reopen-application Apple event. The test requires the handler to report it as
        // handled.
        QVERIFY(app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")));
    }

private slots:
    void init() {
        home = std::make_unique<TestHome>();
        app = home->MakeApp();
        // SupPrefs must write into this test's home, so preferences never leak between tests.
        QCOMPARE(SupPrefs::PrefsFolder(), home->PrefsFolder());  // the data folder, made on demand
    }

    void cleanup() {
        // Tests that quit at the first prompt may have no window. Exists is checked so cleanup
        // does not depend on one.
        if (MainWindow::Exists())
            delete MainWindow::Instance();
        app = nullptr;
        home.reset();
    }

    // Three prompts come up: a prefix of the key, the key in lower case, then blanks followed by
    // the padded key in a single prompt.
    void wrongPasswordsThenTheRightOne() {
        MakeDatabase(home->DatabasePath(), kKey);
        ModalDriver driver;
        QList<PromptSeen> seen;
        bool blankKeptOpen = false;
        // A prefix of the key is refused.
        QueuePrompt(driver, seen, QStringLiteral("Brass Lantern"));
        QueuePrompt(driver, seen, kKey.toLower(), Answer::Return);  // letter case counts
        // The third prompt checks that blank input is not taken, then unlocks with the key padded
        // by spaces.
        driver.QueueHandler([&](QWidget* modal) {
            LogInWindow* prompt = AsPrompt(modal, seen);
            if (!prompt)
                return;
            // Three spaces trim to nothing. Neither Ok nor Return may take that, and it adds no
            // message, which is why driver.messages holds only two.
            prompt->edPassword->setText(QStringLiteral("   "));
            prompt->btnOk->click();
            QTest::keyClick(prompt->edPassword, Qt::Key_Return);
            // Read after both attempts: the prompt is still shown and no master password has been
            // stored.
            blankKeptOpen = prompt->isVisible() && app->MasterPassword.IsEmpty();
            // Two leading spaces and one trailing space are trimmed away. The database key is
            // exactly kKey afterwards.
            prompt->edPassword->setText(QStringLiteral("  ") + kKey + QStringLiteral(" "));
            QTest::keyClick(prompt->edPassword, Qt::Key_Return);
        });

        Start();

        // One message for each wrong password, both in the NotifyBoxWindow kind.
        QCOMPARE(driver.messages, QStringList({kIncorrect, kIncorrect}));
        QCOMPARE(driver.messageKinds, QStringList({"NotifyBoxWindow", "NotifyBoxWindow"}));
        QVERIFY(driver.unexpected.isEmpty());
        QVERIFY(blankKeptOpen);
        QCOMPARE(seen.size(), 3);
        for (const PromptSeen& prompt : seen) {
            QCOMPARE(prompt.title, QStringLiteral("Brindlecove Passwords"));
            QCOMPARE(prompt.label, kUnlockLine);
            // Each prompt comes up with an empty field, even after a refused guess.
            QCOMPARE(prompt.field, QString());
            QVERIFY(prompt.masked);
            QVERIFY(!prompt.revealTicked);
        }
        QVERIFY(!app->IsQuitting());
        QCOMPARE(app->DB->EncryptionKey(), kKey);
        // Once the database is open, MasterPassword is empty again and LoggingIn and WasClosed are
        // both false.
        QVERIFY(app->MasterPassword.IsEmpty());
        QVERIFY(!app->LoggingIn);
        QVERIFY(!app->WasClosed);
        QVERIFY(!LogInWindow::Exists());
        MainWindow* window = MainWindow::Instance();
        QVERIFY(window->isVisible());
        // Two categories, with Alpha at index 0 selected, so its two entries, Bank and Mail, are
        // listed.
        QCOMPARE(window->CategoryListBox->ListCount(), 2);
        QCOMPARE(window->CategoryListBox->ListIndex(), 0);
        QCOMPARE(window->PasswordListBox->ListCount(), 2);
    }

    void quitAtThePromptAndEscapeDoesNothing() {
        MakeDatabase(home->DatabasePath(), kKey);
        ModalDriver driver;
        QList<PromptSeen> seen;
        bool openAfterEscape = false;
        driver.QueueHandler([&](QWidget* modal) {
            LogInWindow* prompt = AsPrompt(modal, seen);
            if (!prompt)
                return;
            prompt->edPassword->setText(kKey);
            // Escape in the field, Escape on the window, and a close request from the window
            // manager must all leave the prompt open. Only Cancel ends it.
            QTest::keyClick(prompt->edPassword, Qt::Key_Escape);
            QTest::keyClick(prompt, Qt::Key_Escape);
            prompt->close();  // the window manager's close request
            openAfterEscape = prompt->isVisible();
            prompt->btnCancel->click();
        });

        Start();

        // Read after the three tries and before Cancel.
        QVERIFY(openAfterEscape);
        QCOMPARE(seen.size(), 1);
        // Cancel at start-up quits with no message and without showing the main window.
        QVERIFY(app->IsQuitting());
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(driver.unexpected.isEmpty());
        QVERIFY(!MainWindow::Instance()->isVisible());
        QVERIFY(app->MasterPassword.IsEmpty());
    }

    // Nothing was shown, so the remembered rows and geometry stay as they were.
    void quitAtTheStartUpPromptSavesNothing() {
        MakeDatabase(home->DatabasePath(), kKey);
        // Each of these is set to "1", so any value written while quitting would show up as a
        // difference.
        const QStringList remembered{"CIdx", "PIdx", "prefX", "prefW", "CatWidth"};
        for (const QString& key : remembered)
            SupPrefs::PutPref(key, QStringLiteral("1"));
        ModalDriver driver;
        QList<PromptSeen> seen;
        // Empty text, then Cancel.
        QueuePrompt(driver, seen, QString(), Answer::Quit);

        Start();

        QVERIFY(app->IsQuitting());
        for (const QString& key : remembered)
            QCOMPARE(SupPrefs::GetPref(key), QStringLiteral("1"));
    }

    // A failure that no password can mend ends the program after one message.
    void otherDatabaseErrorAtThePromptQuits() {
        MakeDatabase(home->DatabasePath(), kKey);
        ModalDriver driver;
        QList<PromptSeen> seen;
        driver.QueueHandler([&](QWidget* modal) {
            LogInWindow* prompt = AsPrompt(modal, seen);
            if (!prompt)
                return;
            // While the prompt waits, the file is overwritten with 16 bytes, the header string
            // plus its terminating zero, and then filler up to 4096 bytes. The key is still right,
            // but the open then fails.
            QFile file(home->DatabasePath());
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(QByteArray("SQLite format 3", 16) + QByteArray(4080, 'x'));
                file.close();
            }
            prompt->edPassword->setText(kKey);
            prompt->btnOk->click();
        });

        Start();

        QCOMPARE(seen.size(), 1);
        // Only one message, prefixed "Database error: ". No second prompt follows, because
        // retyping cannot help.
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.first().startsWith(QStringLiteral("Database error: ")),
                 qPrintable(driver.messages.first()));
        QVERIFY(app->IsQuitting());
        QVERIFY(!MainWindow::Instance()->isVisible());
    }

    // With no file to open, the typed password becomes the new database's key.
    void missingFileMakesAnEncryptedDatabase() {
        // A Database with a path but no file behind it. ShowLogIn(true) is called directly rather
        // than through Start.
        app->DB = std::make_unique<Database>();
        app->DB->SetDatabaseFile(home->DatabasePath());
        ModalDriver driver;
        QList<PromptSeen> seen;
        // The spaces around it are trimmed, so the key becomes "Fresh Key".
        QueuePrompt(driver, seen, QStringLiteral(" Fresh Key "));

        app->ShowLogIn(true);

        QCOMPARE(seen.size(), 1);
        // The prompt uses the new-database wording instead of the unlock line.
        QCOMPARE(seen.first().label, kNewDatabaseLine);
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(MainWindow::Instance()->isVisible());
        QCOMPARE(app->DB->EncryptionKey(), QStringLiteral("Fresh Key"));
        // The file written must not read as plain SQLite.
        QVERIFY(!Database::LooksLikePlainSQLite(home->DatabasePath()));
        Database other;
        other.SetDatabaseFile(home->DatabasePath());
        // Without the key, a second Database fails with WrongKeyError. With the key it connects
        // and can count the Passwords rows.
        QVERIFY(!other.Connect());
        QCOMPARE(other.ErrorCode(), Database::WrongKeyError);
        other.SetEncryptionKey(QStringLiteral("Fresh Key"));
        QVERIFY(other.Connect());
        QVERIFY(other.SQLSelect(QStringLiteral("SELECT count(*) FROM Passwords")));
    }

    void reopenAfterHiding_data() {
        QTest::addColumn<QString>("master");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("asks");
        // Only this row asks, with Master set to "True" and the database encrypted. "False", an
        // empty Master value, or a database with no key all reopen without a prompt.
        QTest::newRow("Master on, key set") << "True" << true << true;
        QTest::newRow("Master off, key set") << "False" << true << false;
        QTest::newRow("Master missing, key set") << "" << true << false;
        QTest::newRow("Master on, no key") << "True" << false << false;
    }

    void reopenAfterHiding() {
        QFETCH(QString, master);
        QFETCH(bool, encrypted);
        QFETCH(bool, asks);
        // An empty key gives the unencrypted database of the last row.
        MakeDatabase(home->DatabasePath(), encrypted ? kKey : QString());
        ModalDriver driver;
        QList<PromptSeen> seen;
        // Without a key there is no start-up prompt, so no answer is queued for one.
        if (encrypted)
            QueuePrompt(driver, seen, kKey);
        Start();
        QVERIFY(MainWindow::Instance()->isVisible());
        // Written after start-up, so only the reopen reads it.
        SupPrefs::PutPref(QStringLiteral("Master"), master);
        // Drops the start-up record, so the checks below count only reopen prompts.
        seen.clear();
        if (asks) {
            // First the lower-case key, which is refused, then the key after a space, entered with
            // Return.
            QueuePrompt(driver, seen, kKey.toLower());
            QueuePrompt(driver, seen, QStringLiteral(" ") + kKey, Answer::Return);
        }

        HideAndReopen();

        QVERIFY(driver.unexpected.isEmpty());
        // Every queued answer was used, so exactly the expected number of prompts came up.
        QVERIFY(!driver.HandlersLeft());
        QVERIFY(MainWindow::Instance()->isVisible());
        QCOMPARE(MainWindow::Instance()->CategoryListBox->ListCount(), 2);
        if (asks) {
            QCOMPARE(seen.size(), 2);
            QCOMPARE(seen.first().label, kUnlockLine);
            // The single wrong try on reopen gives kInvalid, not the start-up message kIncorrect.
            QCOMPARE(driver.messages, QStringList({kInvalid}));
            QCOMPARE(driver.messageKinds, QStringList({"NotifyBoxWindow"}));
            // An unlock on reopen clears WasClosed. Without a prompt it stays set from the hide.
            QVERIFY(!app->WasClosed);
            QVERIFY(!app->LoggingIn);
            QVERIFY(app->MasterPassword.IsEmpty());
            QCOMPARE(app->DB->EncryptionKey(), kKey);
        } else {
            QVERIFY(seen.isEmpty());
            QVERIFY(driver.messages.isEmpty());
            QVERIFY(app->WasClosed);
        }
    }

    // A wrong guess is overwritten before it is freed, at start and on
    // reopen; while the database is open its key is in one buffer, and once
    // the program is gone in none.
    void noCopyOfASecretIsLeftBehind() {
        // SecretWatch searches the process heap for the given byte patterns. Where it cannot, the
        // test is skipped.
        if (!SecretWatch::CanSearch())
            QSKIP("the heap cannot be searched in this build");
        // The u-prefixed literals give the UTF-16 bytes a QString holds. The plain literals give
        // one byte per character, so both forms are watched.
        const SecretWatch watch{LiteralBytes(u"Wrong Guess One"), LiteralBytes("Wrong Guess One"),
                                LiteralBytes(u"Wrong Guess Two"), LiteralBytes(u"Velvet Harbour 42"),
                                LiteralBytes("Velvet Harbour 42")};
        MakeDatabase(home->DatabasePath(), QStringLiteral(u"Velvet Harbour 42"));
        ModalDriver driver;
        QList<PromptSeen> seen;
        QueuePrompt(driver, seen, QStringLiteral(u"Wrong Guess One"));
        QueuePrompt(driver, seen, QStringLiteral(u"Velvet Harbour 42"));
        Start();
        QVERIFY(MainWindow::Instance()->isVisible());
        // After the unlock, neither form of the wrong guess remains, and the key's UTF-16 form is
        // in exactly one buffer.
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Wrong Guess One")), 0);
        QCOMPARE(watch.CopiesLeft(LiteralBytes("Wrong Guess One")), 0);
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Velvet Harbour 42")), 1);

        // Turns on the reopen prompt for the second round: one wrong guess, then the key.
        SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
        QueuePrompt(driver, seen, QStringLiteral(u"Wrong Guess Two"));
        QueuePrompt(driver, seen, QStringLiteral(u"Velvet Harbour 42"));
        HideAndReopen();
        QVERIFY(MainWindow::Instance()->isVisible());
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Wrong Guess Two")), 0);
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Velvet Harbour 42")), 1);

        // Quit, delete the window and destroy the App. After that, no copy of the key in either
        // form may remain.
        app->Quit();
        delete MainWindow::Instance();
        home->DestroyApp();
        // Cleared because the App it pointed to is gone.
        app = nullptr;
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Velvet Harbour 42")), 0);
        QCOMPARE(watch.CopiesLeft(LiteralBytes("Velvet Harbour 42")), 0);
    }

    void lockedProgramShowsNoNames_data() {
        QTest::addColumn<QString>("hide");  // "" at start, else how the window is hidden
        QTest::addColumn<bool>("quit");     // at the prompt, else the right password
        QTest::newRow("start") << "" << false;
        QTest::newRow("close box, unlocked") << "close" << false;
        QTest::newRow("Ctrl+W, unlocked") << "Ctrl+W" << false;
        // Quitting is only tried at the reopen prompt. No row quits at start-up.
        QTest::newRow("Ctrl+W, quit at the prompt") << "Ctrl+W" << true;
    }

    // A hidden window is still read by accessibility clients: while the
    // prompt waits, and from the hide on, the lists are empty. The right
    // password fills them with the rows the user had selected; a quit keeps
    // those rows remembered.
    void lockedProgramShowsNoNames() {
        QFETCH(QString, hide);
        QFETCH(bool, quit);
        MakeDatabase(home->DatabasePath(), kKey);
        // Master on, so hiding locks the program. CIdx 0 and PIdx 1 are the category and entry
        // rows the unlock must select again.
        SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
        SupPrefs::PutPref(QStringLiteral("CIdx"), QStringLiteral("0"));
        SupPrefs::PutPref(QStringLiteral("PIdx"), QStringLiteral("1"));
        ModalDriver driver;
        QList<PromptSeen> seen;
        QStringList whilePrompted;
        // Queues a handler that first records which names accessibility can read while the prompt
        // is up, and then types the key and clicks Ok or Cancel.
        const auto answer = [&](Answer how) {
            // how is copied and the rest are held by reference. whilePrompted is overwritten by
            // each prompt, so the final check sees the last prompt.
            driver.QueueHandler([&, how](QWidget* modal) {
                whilePrompted = NamesIn(AccessibleTexts());
                if (LogInWindow* prompt = AsPrompt(modal, seen)) {
                    prompt->edPassword->setText(kKey);
                    (how == Answer::Quit ? prompt->btnCancel : prompt->btnOk)->click();
                }
            });
        };
        // Cancels at start-up only for a row with no hide and quit set. Every listed row unlocks
        // here.
        answer(hide.isEmpty() && quit ? Answer::Quit : Answer::Ok);
        Start();
        MainWindow* window = MainWindow::Instance();
        if (!hide.isEmpty()) {
            QVERIFY(window->isVisible());
            // The walk does reach the lists' rows and the heading.
            QCOMPARE(NamesIn(AccessibleTexts()), QStringList({"Alpha", "Beta", "Bank", "Mail"}));
            // Two ways to hide: the close box, or Ctrl+W sent to the entry list.
            if (hide == u"close")
                window->close();
            else
                QTest::keyClick(window->PasswordListBox, Qt::Key_W, Qt::ControlModifier);
            QVERIFY(!window->isVisible());
            QVERIFY(app->WasClosed);
            // Straight after the hide, before any prompt, no category name or entry title is
            // readable.
            QCOMPARE(NamesIn(AccessibleTexts()), QStringList());
            // Queued only after the hide, because the start-up handler has already been used.
            answer(quit ? Answer::Quit : Answer::Ok);
            QVERIFY(app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")));
        }

        QVERIFY(!driver.HandlersLeft());
        QVERIFY(driver.unexpected.isEmpty());
        // One prompt at start-up, plus one on reopen when the window was hidden.
        QCOMPARE(seen.size(), hide.isEmpty() ? 1 : 2);
        QCOMPARE(whilePrompted, QStringList());
        QCOMPARE(app->IsQuitting(), quit);
        // A quit leaves the remembered rows as they were. The window stays hidden, so nothing else
        // is checked.
        if (quit) {
            QCOMPARE(SupPrefs::GetPref(QStringLiteral("CIdx")), QStringLiteral("0"));
            QCOMPARE(SupPrefs::GetPref(QStringLiteral("PIdx")), QStringLiteral("1"));
            return;
        }
        QVERIFY(window->isVisible());
        // The unlock restores category 0 and entry 1, and the heading names the restored category.
        QCOMPARE(window->CategoryListBox->ListIndex(), 0);
        QCOMPARE(window->PasswordListBox->ListIndex(), 1);
        QCOMPARE(window->PasswordListBox->Heading(0), QStringLiteral("Passwords - Alpha"));
        QCOMPARE(NamesIn(AccessibleTexts()), QStringList({"Alpha", "Beta", "Bank", "Mail"}));
    }

    void reopenWhenTheFileChangedWhileLocked_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << "removed";
        QTest::newRow("another key") << "another key";
    }

    // Locked, the program has the database closed: when the file it opens
    // again after the right password is gone or no longer opens with the
    // key, the user is told the engine's reason and the program quits.
    void reopenWhenTheFileChangedWhileLocked() {
        QFETCH(QString, change);
        ModalDriver driver;
        QList<PromptSeen> seen;
        StartLocking(driver, seen);
        // Hides without reopening, then changes the file while the database is closed.
        MainWindow::Instance()->close();
        QVERIFY(QFile::remove(home->DatabasePath()));
        // A valid encrypted database at the same path that kKey cannot open.
        if (change == u"another key")
            MakeDatabase(home->DatabasePath(), QStringLiteral("Another Lantern"));
        // The right password for the database as it was before the change.
        QueuePrompt(driver, seen, kKey);

        QVERIFY(app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")));

        // The start-up prompt plus one reopen prompt. The failure shows as a single message
        // prefixed "Database error: ".
        QCOMPARE(seen.size(), 2);
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.first().startsWith(QStringLiteral("Database error: ")),
                 qPrintable(driver.messages.first()));
        QVERIFY(app->IsQuitting());
        // The typed password is not kept in MasterPassword after the failure.
        QVERIFY(app->MasterPassword.IsEmpty());
        QVERIFY(!MainWindow::Instance()->isVisible());
    }

    void quitAtTheReopenPrompt() {
        ModalDriver driver;
        QList<PromptSeen> seen;
        StartLocking(driver, seen);
        // Cancel at the reopen prompt, with the right key typed.
        QueuePrompt(driver, seen, kKey, Answer::Quit);

        HideAndReopen();

        QCOMPARE(seen.size(), 2);
        // The program quits with no message, and the window stays hidden.
        QVERIFY(app->IsQuitting());
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(!MainWindow::Instance()->isVisible());
    }
};

QTEST_MAIN(TestLogIn)
#include "tst_login.moc"
