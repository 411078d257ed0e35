// A second start of the program: where the single-instance socket lives, a
// silent listener at its place, a real second process asking a running
// copy, whose database has a master password, to reopen, and a second start
// while the first copy is stopped (SIGSTOP) and cannot answer.
#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/InstanceChannel.h"
#include "security/LogInWindow.h"
#include "support/FileText.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

const QString kKey = QStringLiteral("Copper Kettle 3");
const QString kInvalid = QStringLiteral("You entered an invalid password, try again.");

void MakeDatabase(const QString& path, const QString& key) {
    TestDatabase data(path, key);
    QList<qint64> categories;
    for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")})
        categories << data.AddCategory(name);
    for (const QString& description : {QStringLiteral("Bank"), QStringLiteral("Mail"), QStringLiteral("Shop")})
        data.AddEntry(categories.value(1), description);
}

enum class Answer { Right, Wrong, Quit };

// Whether the process has the file open (its descriptors, read from /proc).
bool HasOpen(pid_t pid, const QString& file) {
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == canonical)
            return true;
    }
    return false;
}

// Answers one log-in prompt; counts the prompts seen.
void QueuePrompt(ModalDriver& driver, int& prompts, Answer answer) {
    driver.QueueHandler([&prompts, answer](QWidget* modal) {
        auto* prompt = qobject_cast<LogInWindow*>(modal);
        if (!prompt) {
            modal->close();
            return;
        }
        ++prompts;
        if (answer == Answer::Quit) {
            prompt->btnCancel->click();
            return;
        }
        prompt->edPassword->setText(answer == Answer::Right ? kKey : QStringLiteral("Copper Kettle"));
        prompt->btnOk->click();
    });
}

}  // namespace

class TestReopen : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime;  // stands in for $XDG_RUNTIME_DIR
    std::unique_ptr<TestHome> home;
    App* app = nullptr;
    QList<QProcess*> started;

    // The program itself, started with the test's home (or another
    // preferences folder), its error output kept when asked.
    QProcess* StartProgram(const QString& configHome = QString(), bool keepErrors = false) {
#ifdef BRINDLECOVE_PROGRAM
        auto* process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home->Path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   configHome.isEmpty() ? home->Path(QStringLiteral("config")) : configHome);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(BRINDLECOVE_PROGRAM), QStringList());
        started << process;
        return process;
#else
        return nullptr;
#endif
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }

    void init() {
        home = std::make_unique<TestHome>();
        QVERIFY(QDir().mkpath(home->Path(QStringLiteral("home"))));
        QCOMPARE(SupPrefs::PrefsFolder(), home->PrefsFolder());  // made on demand
    }

    void cleanup() {
        for (QProcess* process : std::as_const(started)) {
            if (process->state() != QProcess::NotRunning) {
                ::kill(pid_t(process->processId()), SIGCONT);
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
        started.clear();
        if (MainWindow::Exists())
            delete MainWindow::Instance();
        app = nullptr;
        home.reset();
    }

    void socketPlace_data() {
        QTest::addColumn<QString>("runtimeMode");  // "" unset, else the folder's mode
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("private runtime folder") << "0700" << true;
        QTest::newRow("runtime folder others may enter") << "0755" << false;
        QTest::newRow("no runtime folder") << "" << false;
    }

    // The socket is where only this user can reach it, and is named after
    // the preferences folder: the same folder by another path is the same
    // program, another folder is another program.
    void socketPlace() {
        QFETCH(QString, runtimeMode);
        QFETCH(bool, inRuntime);
        QTemporaryDir other;
        const QString prefs = SupPrefs::PrefsFolder();
        const QString alias = home->Path(QStringLiteral("alias"));
        QVERIFY(QFile::link(home->Path(QStringLiteral("config")), alias));
        const QFileDevice::Permissions ownerOnly =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QFileDevice::Permissions othersToo =
            ownerOnly | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        if (runtimeMode.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            QVERIFY(
                QFile::setPermissions(runtime.path(), runtimeMode == QLatin1String("0700") ? ownerOnly : othersToo));

        const QString name = InstanceChannel::NameFor(prefs);

        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        QVERIFY(QFile::setPermissions(runtime.path(), ownerOnly));
        const QString expectedFolder = inRuntime ? runtime.path() : QFileInfo(prefs).canonicalFilePath();
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(expectedFolder).canonicalFilePath());
        const QString sameByAlias = alias + QStringLiteral("/Brindlecove/");
        QCOMPARE(QFileInfo(InstanceChannel::NameFor(sameByAlias)).fileName(), QFileInfo(name).fileName());
        QVERIFY(QFileInfo(InstanceChannel::NameFor(other.path())).fileName() != QFileInfo(name).fileName());
    }

    // A listener that takes the connection but never answers does not count
    // as a running copy, and the program starts all the same.
    void silentListenerDoesNotStopTheStart() {
#ifndef BRINDLECOVE_PROGRAM
        QSKIP("the program is not built");
#endif
        const QString name = InstanceChannel::NameFor(home->PrefsFolder());
        QLocalServer squatter;
        QVERIFY(squatter.listen(name));
        QVERIFY(!InstanceChannel(name).SendReopen(300));

        QProcess* program = StartProgram();
        QVERIFY(program->waitForStarted(5000));
        // The start waits out the silent listener, then takes the name over.
        bool answered = false;
        for (int i = 0; i < 40 && !answered && program->state() == QProcess::Running; ++i) {
            QTest::qWait(250);
            answered = InstanceChannel(name).SendReopen(500);
        }
        QVERIFY2(answered, "the program did not take over the socket");
        QCOMPARE(program->state(), QProcess::Running);
        QVERIFY(QFileInfo::exists(home->DatabasePath()));
    }

    void busyFirstCopyKeepsTheDatabase_data() {
        QTest::addColumn<bool>("samePreferences");
        QTest::newRow("same preferences folder") << true;
        QTest::newRow("other preferences folder, same database") << false;
    }

    // The first copy is stopped and cannot answer. The second waits, then
    // says the program is already running and quits without opening the
    // database; the first copy's socket stays, and it answers once it runs
    // again.
    void busyFirstCopyKeepsTheDatabase() {
#ifndef BRINDLECOVE_PROGRAM
        QSKIP("the program is not built");
#endif
        QFETCH(bool, samePreferences);
        const QString name = InstanceChannel::NameFor(home->PrefsFolder());
        QProcess* first = StartProgram();
        QVERIFY(first->waitForStarted(5000));
        bool answered = false;
        for (int i = 0; i < 40 && !answered && first->state() == QProcess::Running; ++i) {
            QTest::qWait(250);
            answered = InstanceChannel(name).SendReopen(500);
        }
        QVERIFY2(answered, "the first copy does not answer");
        QVERIFY(QFileInfo::exists(home->DatabasePath()));
        const QString socket = QFileInfo(name).absoluteFilePath();

        QString otherConfig;
        if (!samePreferences) {
            // Another preferences folder whose location is the first copy's data folder.
            otherConfig = home->Path(QStringLiteral("other config"));
            QVERIFY(QDir().mkpath(otherConfig + QStringLiteral("/Brindlecove")));
            QVERIFY(WriteLines(otherConfig + QStringLiteral("/Brindlecove/brindlecove-passwords.prefs"),
                               {QStringLiteral("Location=") + home->PrefsFolder()}));
        }
        QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);
        QElapsedTimer waited;
        waited.start();
        QProcess* second = StartProgram(otherConfig, true);
        QVERIFY(second->waitForStarted(5000));
        const pid_t secondPid = pid_t(second->processId());
        QByteArray errors;
        for (int i = 0; i < 120 && !errors.contains("already running"); ++i) {
            // Never, while it waits or after, does the second copy have the database open.
            QVERIFY(!HasOpen(secondPid, home->DatabasePath()));
            second->waitForReadyRead(250);
            errors += second->readAllStandardError();
        }
        QVERIFY2(errors.contains("is already running"), errors.constData());
        QVERIFY(waited.elapsed() >= 5000);  // it waited for the answer
        QVERIFY(!HasOpen(secondPid, home->DatabasePath()));
        QCOMPARE(second->state(), QProcess::Running);  // the message waits to be read
        second->kill();
        QVERIFY(second->waitForFinished(5000));

        QVERIFY(QFileInfo::exists(socket));
        QCOMPARE(::kill(pid_t(first->processId()), SIGCONT), 0);
        QVERIFY(InstanceChannel(name).SendReopen(5000));
        QCOMPARE(first->state(), QProcess::Running);
    }

    void secondStartReopensThroughThePrompt_data() {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<bool>("quits");
        QTest::newRow("right password") << QList<Answer>{Answer::Right} << false;
        QTest::newRow("wrong, then right") << QList<Answer>{Answer::Wrong, Answer::Right} << false;
        QTest::newRow("quit") << QList<Answer>{Answer::Quit} << true;
        QTest::newRow("wrong, then quit") << QList<Answer>{Answer::Wrong, Answer::Quit} << true;
    }

    // The running copy is this test process; the second start is the real
    // program, which must hand over and exit while the prompt is answered.
    void secondStartReopensThroughThePrompt() {
#ifndef BRINDLECOVE_PROGRAM
        QSKIP("the program is not built");
#endif
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, quits);
        app = home->MakeApp();
        MakeDatabase(home->DatabasePath(), kKey);
        SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
        SupPrefs::PutPref(QStringLiteral("CIdx"), QStringLiteral("1"));
        SupPrefs::PutPref(QStringLiteral("PIdx"), QStringLiteral("2"));
        ModalDriver driver;
        int prompts = 0;
        QueuePrompt(driver, prompts, Answer::Right);
        MainWindow::Instance();
        app->Event_Open();
        MainWindow* window = MainWindow::Instance();
        QVERIFY(window->isVisible());
        // The remembered rows come back after the unlock.
        QCOMPARE(window->CategoryListBox->ListIndex(), 1);
        QCOMPARE(window->PasswordListBox->ListIndex(), 2);
        window->close();
        QVERIFY(app->WasClosed);

        InstanceChannel channel(InstanceChannel::NameFor(home->PrefsFolder()));
        QVERIFY(channel.Listen());
        connect(&channel, &InstanceChannel::ReopenRequested, app,
                [this] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
        for (Answer answer : std::as_const(answers))
            QueuePrompt(driver, prompts, answer);

        QProcess* second = StartProgram();
        QSignalSpy finished(second, &QProcess::finished);
        QVERIFY(finished.wait(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY(!driver.HandlersLeft());

        QCOMPARE(prompts, 1 + answers.size());
        QVERIFY(driver.unexpected.isEmpty());
        const bool wrong = answers.first() == Answer::Wrong;
        QCOMPARE(driver.messages, wrong ? QStringList{kInvalid} : QStringList());
        QCOMPARE(app->IsQuitting(), quits);
        QCOMPARE(window->isVisible(), !quits);
        if (!quits) {
            QVERIFY(!app->WasClosed);
            QCOMPARE(window->CategoryListBox->ListIndex(), 1);
            QCOMPARE(window->PasswordListBox->ListIndex(), 2);
        }
    }
};

QTEST_MAIN(TestReopen)
#include "tst_reopen.moc"
