// A second start of the program: where the single-instance socket lives, a
// silent listener at its place, a real second process asking a running
// copy, whose database has a master password, to reopen, and a second start
// while the first copy is stopped (SIGSTOP) and cannot answer or holds the
// database under other preferences and another name (hard link, symbolic
// link, bind mount). Another user's locks do not keep the owner out; where
// no lock can be taken the user is told once and the start goes on.
#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "database/DatabaseLock.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/InstanceChannel.h"
#include "security/LogInWindow.h"
#include "support/FileText.h"
#include "support/ModalDriver.h"
#include "support/OtherProcess.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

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

// Whether the process has the file open, by whatever name (its
// descriptors, read from /proc, compared by device and inode).
bool HasOpen(pid_t pid, const QString& file) {
    struct stat target {};
    if (::stat(QFile::encodeName(file).constData(), &target) != 0)
        return false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat opened {};
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &opened) == 0 && opened.st_dev == target.st_dev &&
            opened.st_ino == target.st_ino)
            return true;
    }
    return false;
}

constexpr uid_t kOtherUser = 4243;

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
    // preferences folder), its error output kept when asked. With `mount`
    // (a folder and a mount point), it runs in a mount namespace of its own
    // where the folder is bind-mounted there, read-only when asked.
    QProcess* StartProgram(const QString& configHome = QString(), bool keepErrors = false,
                           const QStringList& mount = {}, bool readOnly = false) {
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
        if (mount.isEmpty()) {
            process->start(QStringLiteral(BRINDLECOVE_PROGRAM), QStringList());
        } else {
            QString script = QStringLiteral("mount --bind \"$1\" \"$2\"");
            if (readOnly)
                script += QStringLiteral(" && mount -o remount,bind,ro \"$2\"");
            script += QStringLiteral(" && exec \"$0\"");
            process->start(
                QStringLiteral("unshare"),
                QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                            QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral(BRINDLECOVE_PROGRAM)} +
                    mount);
        }
        started << process;
        return process;
#else
        Q_UNUSED(configHome);
        Q_UNUSED(keepErrors);
        Q_UNUSED(mount);
        Q_UNUSED(readOnly);
        return nullptr;
#endif
    }

    // Until the program answers at the socket `name`: it holds its database.
    static bool WaitForAnswer(QProcess* program, const QString& name) {
        if (!program->waitForStarted(5000))
            return false;
        for (int i = 0; i < 40 && program->state() == QProcess::Running; ++i) {
            if (InstanceChannel(name).SendReopen(500))
                return true;
            program->waitForFinished(250);
        }
        return false;
    }

    // The program's error output until it holds `text`, or the program ends.
    static QByteArray ErrorsUntil(QProcess* program, const QByteArray& text) {
        QByteArray errors;
        for (int i = 0; i < 120 && !errors.contains(text) && program->state() == QProcess::Running; ++i) {
            program->waitForReadyRead(250);
            errors += program->readAllStandardError();
        }
        return errors + program->readAllStandardError();
    }

    // The other preferences folder of a second copy, whose location is `location`.
    QString OtherPreferences(const QString& location) {
        const QString config = home->Path(QStringLiteral("other config"));
        if (!QDir().mkpath(config + QStringLiteral("/Brindlecove")) ||
            !WriteLines(config + QStringLiteral("/Brindlecove/brindlecove-passwords.prefs"),
                        {QStringLiteral("Location=") + location}))
            return QString();
        return config;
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
        DatabaseLock::SetLockErrorForTests(0);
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

    // A socket left at the name by a copy that died is taken over only by
    // the holder of the database's lock; a start without any lock leaves it
    // (it may be a running copy's that is busy) and runs without a channel.
    void leftSocketIsTakenOverOnlyByTheLockHolder() {
        const QString name = InstanceChannel::NameFor(home->PrefsFolder());
        const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(left >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(name);
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(left);  // the file stays, with nobody behind it

        QVERIFY(!InstanceChannel(name).Listen(false));
        QVERIFY(QFileInfo::exists(name));
        InstanceChannel holder(name);
        QVERIFY(holder.Listen(true));
        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(5000));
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
        QTest::addColumn<QString>("how");  // how the second copy reaches the database
        QTest::addColumn<bool>("stop");    // the first copy is stopped (SIGSTOP)
        QTest::newRow("same preferences folder, stopped") << "same" << true;
        for (const bool stop : {false, true}) {
            const char* state = stop ? "stopped" : "running";
            QTest::addRow("other preferences, same folder, %s", state) << "folder" << stop;
            QTest::addRow("other preferences, hard link in another folder, %s", state) << "hard link" << stop;
            QTest::addRow("other preferences, folder by a symbolic link, %s", state) << "symbolic link" << stop;
            QTest::addRow("other preferences, folder by a bind mount, %s", state) << "bind mount" << stop;
        }
    }

    // A second start never opens the database a first copy holds. When the
    // first copy has the same preferences folder but is stopped and cannot
    // answer, the second waits, then says the program is already running;
    // when it was started with other preferences (so another socket) and
    // holds the database by whatever name, the second says so at once. The
    // second quits without opening the database; the first copy's socket
    // stays, and it answers once it runs again.
    void busyFirstCopyKeepsTheDatabase() {
#ifndef BRINDLECOVE_PROGRAM
        QSKIP("the program is not built");
#endif
        QFETCH(QString, how);
        QFETCH(bool, stop);
        if (how == QLatin1String("bind mount") && ::geteuid() != 0)
            QSKIP("a bind mount needs the superuser");
        const QString name = InstanceChannel::NameFor(home->PrefsFolder());
        QProcess* first = StartProgram();
        QVERIFY2(WaitForAnswer(first, name), "the first copy does not answer");
        const QString database = home->DatabasePath();
        QVERIFY(QFileInfo::exists(database));
        // Only the superuser reads the descriptors of the program, which makes itself undumpable.
        const bool seesDescriptors = ::geteuid() == 0;
        QCOMPARE(HasOpen(pid_t(first->processId()), database), seesDescriptors);
        const QString socket = QFileInfo(name).absoluteFilePath();

        QString otherConfig;
        QStringList mount;
        if (how != QLatin1String("same")) {
            QString location = home->PrefsFolder();
            if (how == QLatin1String("hard link")) {
                location = home->Path(QStringLiteral("linked"));
                QVERIFY(QDir().mkpath(location));
                QCOMPARE(::link(QFile::encodeName(database).constData(),
                                QFile::encodeName(location + u'/' + App::DatabaseFileName()).constData()),
                         0);
            } else if (how == QLatin1String("symbolic link")) {
                location = home->Path(QStringLiteral("alias"));
                QVERIFY(QFile::link(QDir::cleanPath(home->PrefsFolder()), location));
            } else if (how == QLatin1String("bind mount")) {
                location = home->Path(QStringLiteral("mounted"));
                QVERIFY(QDir().mkpath(location));
                mount = QStringList{home->PrefsFolder(), location};
            }
            otherConfig = OtherPreferences(location);
            QVERIFY(!otherConfig.isEmpty());
        }
        if (stop)
            QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);
        QElapsedTimer waited;
        waited.start();
        QProcess* second = StartProgram(otherConfig, true, mount);
        QVERIFY(second->waitForStarted(5000));
        const pid_t secondPid = pid_t(second->processId());
        QByteArray errors;
        for (int i = 0; i < 120 && !errors.contains("already running") && second->state() == QProcess::Running; ++i) {
            // Never, while it waits, does the second copy have the database
            // open. (Through a hard link, its lock opens the file for an
            // instant to lock it.)
            if (how != QLatin1String("hard link"))
                QVERIFY(!HasOpen(secondPid, database));
            second->waitForReadyRead(250);
            errors += second->readAllStandardError();
        }
        const bool same = how == QLatin1String("same");
        QVERIFY2(errors.contains(same ? "is already running with the database" : "started with other preferences"),
                 errors.constData());
        QVERIFY2(errors.contains(same ? "does not answer" : "started with other preferences"), errors.constData());
        if (same)
            QVERIFY(waited.elapsed() >= 5000);  // it waited for the answer
        QVERIFY(!HasOpen(secondPid, database));
        QCOMPARE(second->state(), QProcess::Running);  // the message waits to be read
        second->kill();
        QVERIFY(second->waitForFinished(5000));

        QVERIFY(QFileInfo::exists(socket));
        if (stop)
            QCOMPARE(::kill(pid_t(first->processId()), SIGCONT), 0);
        QVERIFY(InstanceChannel(name).SendReopen(5000));
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(HasOpen(pid_t(first->processId()), database), seesDescriptors);
    }

    void otherUserCannotKeepTheOwnerOut_data() {
        QTest::addColumn<int>("fileMode");
        QTest::newRow("folder others may read") << 0600;
        QTest::newRow("folder and database others may read") << 0644;
    }

    // Another user holds every lock it can get on the database's folder
    // (which it may read) and, when it may read it, on the file: the
    // owner's program opens the database all the same, without a word.
    void otherUserCannotKeepTheOwnerOut() {
#ifndef BRINDLECOVE_PROGRAM
        QSKIP("the program is not built");
#endif
        if (::geteuid() != 0)
            QSKIP("another user's process needs the superuser");
        QFETCH(int, fileMode);
        const QString folder = home->Path(QStringLiteral("shared"));
        const QString database = folder + u'/' + App::DatabaseFileName();
        QVERIFY(QDir().mkpath(folder));
        for (const QString& path : {home->Path(QString()), folder})
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        MakeDatabase(database, QString());
        QCOMPARE(::chmod(QFile::encodeName(database).constData(), mode_t(fileMode)), 0);
        SupPrefs::PutPref(QStringLiteral("Location"), folder);

        const QByteArray nativeFolder = QFile::encodeName(folder);
        const QByteArray nativeDatabase = QFile::encodeName(database);
        const QByteArray nativeLockFile = QFile::encodeName(DatabaseLock::LockFileFor(database));
        OtherProcess other(
            [&] {
                return OtherProcess::LockEverythingReadable(nativeFolder) &&
                       (fileMode != 0644 || OtherProcess::LockEverythingReadable(nativeDatabase)) &&
                       ::open(nativeLockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) < 0;
            },
            kOtherUser);
        QVERIFY(other.Run());

        QProcess* program = StartProgram(QString(), true);
        QVERIFY2(WaitForAnswer(program, InstanceChannel::NameFor(home->PrefsFolder())),
                 program->readAllStandardError().constData());
        QTRY_VERIFY(HasOpen(pid_t(program->processId()), database));
        const QByteArray errors = program->readAllStandardError();
        QVERIFY2(!errors.contains("already running") && !errors.contains("cannot lock"), errors.constData());
    }

    // Where no lock can be taken at all, the user is told once that the
    // program cannot make sure only one copy runs, and the start goes on.
    void noLockAtAllIsToldOnce() {
        DatabaseLock::SetLockErrorForTests(ENOLCK);
        app = home->MakeApp();
        MakeDatabase(home->DatabasePath(), QString());
        ModalDriver driver;
        // main() claims before the socket is taken, the open event again.
        QCOMPARE(app->ClaimDatabase(), App::Claim::Unguarded);
        MainWindow::Instance();
        app->Event_Open();
        QVERIFY(!app->IsQuitting());
        QVERIFY(App::ConnectedDatabase());
        QVERIFY(MainWindow::Instance()->isVisible());
        QCOMPARE(MainWindow::Instance()->CategoryListBox->ListCount(), 3);
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages[0].contains(QStringLiteral("cannot make sure that only one copy")),
                 qPrintable(driver.messages[0]));
        QVERIFY(driver.messages[0].contains(QDir::toNativeSeparators(home->DatabasePath())));
    }

    // The real program on a folder mounted read-only, where no lock file can
    // be made and the file cannot be opened for a lock: it says so.
    void readOnlyFolderIsSaid() {
#ifndef BRINDLECOVE_PROGRAM
        QSKIP("the program is not built");
#endif
        if (::geteuid() != 0)
            QSKIP("a read-only mount needs the superuser");
        const QString folder = home->Path(QStringLiteral("read only"));
        QVERIFY(QDir().mkpath(folder));
        MakeDatabase(folder + u'/' + App::DatabaseFileName(), QString());
        SupPrefs::PutPref(QStringLiteral("Location"), folder);
        QProcess* program = StartProgram(QString(), true, {folder, folder}, true);
        QVERIFY(program->waitForStarted(5000));
        const QByteArray errors = ErrorsUntil(program, "cannot lock the database");
        QVERIFY2(errors.contains("cannot make sure that only one copy"), errors.constData());
        QVERIFY2(errors.contains(QFile::encodeName(folder)), errors.constData());
        QCOMPARE(program->state(), QProcess::Running);  // the notice waits to be read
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
        MakeDatabase(home->DatabasePath(), kKey);
        SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
        SupPrefs::PutPref(QStringLiteral("CIdx"), QStringLiteral("1"));
        SupPrefs::PutPref(QStringLiteral("PIdx"), QStringLiteral("2"));
        ModalDriver driver;
        int prompts = 0;
        QueuePrompt(driver, prompts, Answer::Right);
        app = home->StartApp();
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
