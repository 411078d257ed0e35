// A second start of the program: where the single-instance socket lives, a
// silent listener at its place, and a real second process asking a running
// copy, whose database has a master password, to reopen.
#include "core/App.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/Database.h"
#include "platform/InstanceChannel.h"
#include "platform/ListBox.h"
#include "security/LogInWindow.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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

    // The program itself, started with the test's home.
    QProcess* StartProgram() {
#ifdef BRINDLECOVE_PROGRAM
        auto* process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home->Path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->Path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
