// Work files beside the database: what a killed key change or first start
// leaves behind, and what the next start does with it. The key changes run
// in a child process (this program started again with "--child") that is
// killed with SIGKILL at points spread over the whole operation.

#include "core/App.h"
#include "data/DatabaseMaintenance.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "database/WorkFileRecord.h"
#include "mainwindow/MainWindow.h"
#include "platform/LockedWorkFile.h"
#include "support/FileText.h"
#include "support/InChild.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int kEntries = 600;
constexpr int kTrials = 8;
constexpr int kExtraTrials = 12;
// A kill this late (in microseconds) is none: the child runs to its end.
constexpr qint64 kAfterTheEnd = 20'000'000;
// How long a child may take to say its next line or to end before the test
// fails. Only a hung child meets it: a sanitizer build on a busy machine can
// take a minute over a key change that takes a second on an idle one.
constexpr int kChildLimitMs = 300'000;

// ---- the child ------------------------------------------------------------------

// child <operation> <path> <key in force> <new key>; says "go" just before the
// work starts and "done" when it has ended, so the parent can time the work
// itself and not the process's exit.
int RunChild(char** argv) {
    const QString operation = QString::fromLocal8Bit(argv[2]);
    Database db;
    db.SetDatabaseFile(QString::fromLocal8Bit(argv[3]));
    db.SetEncryptionKey(QString::fromLocal8Bit(argv[4]));
    const QString newKey = QString::fromLocal8Bit(argv[5]);
    if (operation != QLatin1String("create") && !db.Connect())
        return 2;
    std::fputs("go\n", stdout);
    std::fflush(stdout);
    bool ok = false;
    if (operation == QLatin1String("create"))
        ok = db.MakeDatabaseFile([](Database& fresh) { return Schema(fresh).Create(); });
    else if (newKey.isEmpty())
        ok = db.Decrypt();
    else
        ok = db.Encrypt(newKey);
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// ---- the parent -----------------------------------------------------------------

bool BuildDatabase(const QString& path, const QString& key) {
    Database db;
    db.SetDatabaseFile(path);
    db.SetEncryptionKey(key);
    if (!db.CreateDatabaseFile() || !Schema(db).Create())
        return false;
    for (int i = 0; i < kEntries; ++i) {
        if (!db.SQLExecute(QStringLiteral("INSERT INTO Passwords (Description, FieldValue, Notes, CategoryID) "
                                          "VALUES (?, ?, ?, 1)"),
                           {QStringLiteral("Entry %1").arg(i), QStringLiteral("secret %1").arg(i),
                            QString(1000, QChar(u'a' + i % 26))}))
            return false;
    }
    return db.Commit();
}

// The child's next line, without its line end; empty when the child ended
// or hung without saying one.
QByteArray NextLine(QProcess& child) {
    const QDeadlineTimer deadline(kChildLimitMs);
    while (!child.canReadLine())
        if (!child.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    return child.readLine().trimmed();
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class TestWorkFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(templates.isValid());
        for (const QString& key : {QString(), QStringLiteral("old key")})
            QVERIFY(BuildDatabase(Template(key), key));
    }

    void cleanup() {
        if (MainWindow::Exists())
            delete MainWindow::Instance();
    }

    // Killed anywhere in a key change, the database opens with exactly one of
    // the two keys and holds every entry; the next start leaves no work file.
    void killedKeyChangeLosesNothing_data() {
        QTest::addColumn<QString>("oldKey");
        QTest::addColumn<QString>("newKey");
        QTest::newRow("set") << QString() << QStringLiteral("new key");
        QTest::newRow("change") << QStringLiteral("old key") << QStringLiteral("new key");
        QTest::newRow("remove") << QStringLiteral("old key") << QString();
    }

    void killedKeyChangeLosesNothing() {
        QFETCH(QString, oldKey);
        QFETCH(QString, newKey);
        const qint64 span = UninterruptedRun(QStringLiteral("rekey"), oldKey, newKey);
        QVERIFY(span > 0);

        int leftBehind = 0;
        int changed = 0;
        // Kills spread over the work as it took when timed, then one after its end.
        for (int trial = 0; trial < kTrials; ++trial) {
            const qint64 delay = trial + 1 < kTrials ? span * trial / (kTrials - 1) : kAfterTheEnd;
            KillTrial(oldKey, newKey, delay, &leftBehind, &changed);
            if (QTest::currentTestFailed())
                return;
        }
        // A busy machine stretches or shrinks the work against the timed run:
        // until a kill has met it half-way, try earlier points.
        for (int extra = 1; leftBehind == 0 && extra <= kExtraTrials; ++extra) {
            KillTrial(oldKey, newKey, span * (kExtraTrials - extra) / (2 * kExtraTrials), &leftBehind, &changed);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(leftBehind > 0, "no kill left a work file behind");
        QVERIFY2(changed > 0, "the key change never completed");
    }

    // Killed while making a new database, a start leaves no file or a whole one.
    void killedCreationLeavesNoFileOrAWholeOne() {
        const qint64 span = UninterruptedRun(QStringLiteral("create"), QString(), QString());
        QVERIFY(span > 0);
        for (int trial = 0; trial < kTrials; ++trial) {
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("test.db"));
            QVERIFY(KillHalfWay(QStringLiteral("create"), path, QString(), QString(), span * trial / (kTrials - 1)));
            if (QFile::exists(path)) {
                Database db;
                db.SetDatabaseFile(path);
                QVERIFY(db.Connect());
                QCOMPARE(Schema(db).Inspect(), std::optional(Schema::Kind::Current));
            }
            QString problem;
            QVERIFY2(Database::RemoveWorkFiles(path, &problem), qPrintable(problem));
            const QStringList entries = Entries(folder.path());
            QVERIFY2(entries.isEmpty() || entries == QStringList{QStringLiteral("test.db")},
                     qPrintable(entries.join(u' ')));
        }
    }

    // The start removes every work file before it opens the database, and
    // overwrites each first: a name opened before the removal sees zeros.
    void startRemovesStaleWorkFilesBeforeOpening() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        const QString path = home.DatabasePath();
        QVERIFY(QFile::copy(Template(QString()), path));
        const QByteArray plainCopy = ReadAll(path);
        const QString conversion = QFileInfo(path).absolutePath() + QStringLiteral("/Brindlecove Passwords.db temp");
        const QStringList workFiles{path + QStringLiteral(".work-0123456789abcdef"),
                                    path + QStringLiteral(".work-0123456789abcdef-journal"),
                                    path + QStringLiteral(".work-fedcba9876543210-journal"), conversion,
                                    conversion + QStringLiteral("-journal")};
        for (const QString& file : workFiles)
            QVERIFY(WriteFile(file, plainCopy));
        const int stillLooking = ::open(QFile::encodeName(workFiles.first()).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(stillLooking >= 0);

        ModalDriver driver;
        App* app = home.StartApp();
        QCOMPARE(driver.messages, QStringList());
        QVERIFY(!app->IsQuitting());
        for (const QString& file : workFiles)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QByteArray seen(plainCopy.size() + 1, 'x');
        QCOMPARE(::pread(stillLooking, seen.data(), size_t(seen.size()), 0), ssize_t(plainCopy.size()));
        ::close(stillLooking);
        QCOMPARE(seen.left(plainCopy.size()), QByteArray(plainCopy.size(), '\0'));
        QCOMPARE(TestDatabase::EntriesIn(path, QString()), kEntries);
    }

    void whatIsNotAPlainFileStays_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("file with another name") << "hard link";
        QTest::newRow("symbolic link to a file") << "symbolic link";
        QTest::newRow("folder") << "folder";
    }

    // At a work file's name, only a regular file with no other name is
    // removed. A pipe there does not block the start, a file that has
    // another name keeps its content, and the start goes on.
    void whatIsNotAPlainFileStays() {
        QFETCH(QString, kind);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        const QString path = home.DatabasePath();
        QVERIFY(QFile::copy(Template(QString()), path));
        const QString work = path + QStringLiteral(".work-00000000000000aa");
        const QString ours = path + QStringLiteral(".work-00000000000000bb");
        const QString elsewhere = home.Path(QStringLiteral("my notes"));
        QVERIFY(WriteFile(elsewhere, "keep me"));
        const QByteArray native = QFile::encodeName(work);
        if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else if (kind == QLatin1String("hard link"))
            QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), native.constData()), 0);
        else if (kind == QLatin1String("symbolic link"))
            QVERIFY(QFile::link(elsewhere, work));
        else
            QVERIFY(QDir().mkpath(work));
        QVERIFY(WriteFile(ours, "a work file of ours"));

        // In a child first, which an alarm ends should the clean-up block.
        const int status = InChild([&] {
            ::alarm(20);
            QString problem;
            _exit(Database::RemoveWorkFiles(path, &problem) ? 0 : 1);
        });
        QVERIFY2(WIFEXITED(status), "the clean-up blocked");
        QCOMPARE(WEXITSTATUS(status), 0);

        ModalDriver driver;
        App* app = home.StartApp();
        QCOMPARE(driver.messages, QStringList());
        QVERIFY(!app->IsQuitting());
        QVERIFY(app->DB->IsConnected());
        QVERIFY(!QFile::exists(ours));
        const QFileInfo left(work);
        QVERIFY(left.exists() || left.isSymLink());
        QCOMPARE(ReadAll(elsewhere), QByteArray("keep me"));
        if (kind == QLatin1String("symbolic link"))
            QVERIFY(left.isSymLink());
        if (kind == QLatin1String("pipe"))
            QVERIFY(!left.isFile() && !left.isDir());
    }

    // The record of work files made away from the database is a file the
    // user may edit. A start removes only names of the form the program
    // makes; any other name is forgotten without touching its file and
    // without a word, at this start and the next.
    void recordNamingOtherFilesTouchesOnlyWorkFiles() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        QVERIFY(QFile::copy(Template(QString()), home.DatabasePath()));
        const QString away = home.Path(QStringLiteral("away/"));
        QVERIFY(QDir().mkpath(away));
        const QString target = away + App::DatabaseFileName();
        const QString work = target + QStringLiteral(".work-0123456789abcdef");
        QVERIFY(WriteFile(work, "a killed backup's copy"));
        QVERIFY(WriteFile(work + QStringLiteral("-journal"), "its journal"));
        const QStringList others{away + QStringLiteral("notes.txt"), target + QStringLiteral(".work-0123456789ABCDEF"),
                                 target + QStringLiteral(".work-0123456789abcde"),
                                 target + QStringLiteral(".work-0123456789abcdef0"), target};
        for (const QString& other : others)
            QVERIFY(WriteFile(other, "the user's own"));
        QByteArray record;
        const QStringList listed = QStringList(others) << work;
        for (const QString& file : listed)
            record += QFile::encodeName(file).toPercentEncoding("/") + '\n';
        QVERIFY(WriteFile(SupPrefs::WorkFileRecordName(), record));

        for (int start = 0; start < 2; ++start) {
            ModalDriver driver;
            App* app = home.StartApp();
            QCOMPARE(driver.messages, QStringList());
            QVERIFY(!app->IsQuitting());
            QVERIFY(!QFile::exists(work));
            QVERIFY(!QFile::exists(work + QStringLiteral("-journal")));
            QVERIFY(!QFile::exists(SupPrefs::WorkFileRecordName()));
            for (const QString& other : others)
                QCOMPARE(ReadAll(other), QByteArray("the user's own"));
            delete MainWindow::Instance();
            home.DestroyApp();
        }
    }

    // The files written whole beside the preferences (the preferences, the
    // move's note, the record of work files) leave work files after a kill;
    // the start removes those of the form the program makes, and only when
    // they are plain files with no other name that no running copy holds.
    void startRemovesWorkFilesBesideThePreferences() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        QVERIFY(QFile::copy(Template(QString()), home.DatabasePath()));
        const QString prefs = home.PrefsFile();
        const QStringList stale{prefs + QStringLiteral(".work-0123456789abcdef"),
                                SupPrefs::MoveJournalName() + QStringLiteral(".work-00000000000000ff"),
                                SupPrefs::WorkFileRecordName() + QStringLiteral(".work-fedcba9876543210")};
        for (const QString& file : stale)
            QVERIFY(WriteFile(file, "Location=/half/written"));
        const QString elsewhere = home.Path(QStringLiteral("my notes"));
        QVERIFY(WriteFile(elsewhere, "keep me"));
        const QString linked = prefs + QStringLiteral(".work-1111111111111111");
        QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(linked).constData()), 0);
        const QString held = prefs + QStringLiteral(".work-2222222222222222");
        QVERIFY(WriteFile(held, "a running copy's"));
        const int running = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(running >= 0 && ::flock(running, LOCK_EX) == 0);
        const QStringList others{
            prefs + QStringLiteral(".work-0123456789ABCDEF"), prefs + QStringLiteral(".work-0123456789abcde"),
            prefs + QStringLiteral(".work-0123456789abcdef0"), prefs + QStringLiteral(".work0123456789abcdef"),
            home.PrefsFolder() + QStringLiteral("other.prefs.work-0123456789abcdef")};
        for (const QString& other : others)
            QVERIFY(WriteFile(other, "the user's own"));

        ModalDriver driver;
        App* app = home.StartApp();
        QCOMPARE(driver.messages, QStringList());
        QVERIFY(!app->IsQuitting());
        for (const QString& file : stale)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        for (const QString& other : others)
            QCOMPARE(ReadAll(other), QByteArray("the user's own"));
        QCOMPARE(ReadAll(linked), QByteArray("keep me"));
        QCOMPARE(ReadAll(held), QByteArray("a running copy's"));
        ::close(running);
    }

    // A copy of the program that works in a file now keeps it, journal and all.
    void workFileInUseStays() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("test.db"));
        const QString work = path + QStringLiteral(".work-0123456789abcdef");
        QVERIFY(WriteFile(work, "being written"));
        QVERIFY(WriteFile(work + QStringLiteral("-journal"), "its journal"));
        const int running = ::open(QFile::encodeName(work).constData(), O_RDONLY);
        QVERIFY(running >= 0 && ::flock(running, LOCK_EX) == 0);
        QString problem;
        QVERIFY(Database::RemoveWorkFiles(path, &problem));
        QCOMPARE(ReadAll(work), QByteArray("being written"));
        QVERIFY(QFile::exists(work + QStringLiteral("-journal")));

        ::close(running);  // the copy was killed
        QVERIFY(Database::RemoveWorkFiles(path, &problem));
        QCOMPARE(Entries(folder.path()), QStringList());
    }

    // Only the program's own names go at a start: a work name of the
    // database or of a file beside the preferences, its journal, and a name
    // the record of work files lists. Copies the user made beside them stay
    // byte for byte, whatever their names look like.
    void startRemovesOnlyWorkNames_data() {
        QTest::addColumn<QString>("beside");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("goes");
        for (const char* beside : {"preferences", "database"}) {
            const auto row = [beside](const char* suffix, bool goes) {
                QTest::addRow("%s%s", beside, suffix)
                    << QString::fromLatin1(beside) << QString::fromLatin1(suffix) << goes;
            };
            for (const char* copy :
                 {".Backup", ".MyCopy", ".Before", ".202612141130", ".new", ".new-journal", ".rekey", ".rekey-journal",
                  ".abcDEF", ".0123456789ab", ".0123456789abcdef", ".work-0123456789ABCDEF", ".work-0123456789abcde",
                  ".work-0123456789abcdef0", ".work-0123456789abcdef-journal-journal"})
                row(copy, false);
            row(".work-0123456789abcdef", true);
            row(".work-0123456789abcdef-journal", true);
        }
        QTest::newRow("a name the record lists") << "record"
                                                 << ".work-0123456789abcdef" << true;
        QTest::newRow("its journal") << "record"
                                     << ".work-0123456789abcdef-journal" << true;
        QTest::newRow("beside a name the record lists") << "record"
                                                        << ".Backup" << false;
    }

    void startRemovesOnlyWorkNames() {
        QFETCH(QString, beside);
        QFETCH(QString, suffix);
        QFETCH(bool, goes);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        QVERIFY(QFile::copy(Template(QString()), home.DatabasePath()));
        QString file = home.DatabasePath() + suffix;
        if (beside == QLatin1String("preferences")) {
            file = home.PrefsFile() + suffix;
        } else if (beside == QLatin1String("record")) {
            const QString away = home.Path(QStringLiteral("away/"));
            QVERIFY(QDir().mkpath(away));
            const QString listed = away + App::DatabaseFileName() + QStringLiteral(".work-0123456789abcdef");
            QVERIFY(WriteFile(SupPrefs::WorkFileRecordName(), QFile::encodeName(listed).toPercentEncoding("/") + '\n'));
            file = away + App::DatabaseFileName() + suffix;
        }
        const QByteArray content = "the user's own copy of " + QFile::encodeName(file);
        QVERIFY(WriteFile(file, content));

        ModalDriver driver;
        App* app = home.StartApp();
        QCOMPARE(driver.messages, QStringList());
        QVERIFY(!app->IsQuitting());
        if (goes)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        else
            QCOMPARE(ReadAll(file), content);
        QCOMPARE(TestDatabase::EntriesIn(home.DatabasePath(), QString()), kEntries);
    }

    // Every work file is locked from the moment it has its name: a second
    // copy's start at that moment leaves it alone, and the work ends as it
    // would have. Where no file can be made without a name, a start that
    // takes the file in the instant before its lock only sends the work to
    // another name.
    void workFileIsLockedFromItsName_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("unnamed");
        for (const char* operation : {"backup", "re-key", "new database", "preferences"}) {
            QTest::addRow("%s", operation) << QString::fromLatin1(operation) << true;
            QTest::addRow("%s, made at its name", operation) << QString::fromLatin1(operation) << false;
        }
    }

    void workFileIsLockedFromItsName() {
        QFETCH(QString, operation);
        QFETCH(bool, unnamed);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        QVERIFY(SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True")));
        const QString path = home.DatabasePath();
        QVERIFY(QFile::copy(Template(QString()), path));
        const QString away = home.Path(QStringLiteral("away/"));
        QVERIFY(QDir().mkpath(away));
        const QString made = home.Path(QStringLiteral("made/new.db"));
        QVERIFY(QDir().mkpath(QFileInfo(made).absolutePath()));

        // What a second copy's start does.
        const auto startsCleanUp = [&] {
            QString problem;
            QVERIFY2(Database::RemoveWorkFiles(path, &problem), qPrintable(problem));
            QVERIFY2(Database::RemoveWorkFiles(made, &problem), qPrintable(problem));
            QVERIFY2(WorkFileRecord::RemoveLeftovers(SupPrefs::WorkFileRecordName(), &problem), qPrintable(problem));
            QVERIFY2(SupPrefs::RemoveStaleWorkFiles(&problem), qPrintable(problem));
        };
        QStringList named;
        QStringList takenBeforeTheLock;
        LockedWorkFile::SetUnnamedFilesForTests(unnamed);
        bool inHook = false;  // the clean-up's own writes of the record make work files too
        LockedWorkFile::SetStepHook([&](LockedWorkFile::Step step, const QString& name) {
            if (inHook)
                return;
            inHook = true;
            const auto leave = qScopeGuard([&] { inHook = false; });
            if (step == LockedWorkFile::Step::MadeUnlocked) {
                if (takenBeforeTheLock.isEmpty()) {
                    takenBeforeTheLock << name;
                    startsCleanUp();
                }
                return;
            }
            named << name;
            const int other = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(other >= 0);
            const bool locked = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(other);
            QVERIFY2(locked, qPrintable(name));
            startsCleanUp();
            QVERIFY2(QFileInfo::exists(name), qPrintable(name));
        });
        const auto restore = qScopeGuard([] {
            LockedWorkFile::SetStepHook(nullptr);
            LockedWorkFile::SetUnnamedFilesForTests(true);
        });

        bool done = false;
        QString problem;
        if (operation == QLatin1String("preferences")) {
            done = SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("False"));
        } else if (operation == QLatin1String("new database")) {
            Database db;
            db.SetDatabaseFile(made);
            done = db.MakeDatabaseFile([](Database& fresh) { return Schema(fresh).Create(); });
            problem = db.ErrorMessage();
        } else {
            Database db;
            db.SetDatabaseFile(path);
            QVERIFY(db.Connect());
            int errorCode = 0;
            done = operation == QLatin1String("re-key")
                       ? db.Encrypt(QStringLiteral("new key"))
                       : DatabaseMaintenance(db).Backup(away + App::DatabaseFileName(), &errorCode, &problem);
            if (!done && problem.isEmpty())
                problem = db.ErrorMessage();
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(done, qPrintable(problem));
        QVERIFY(!named.isEmpty());
        QCOMPARE(takenBeforeTheLock.size(), unnamed ? 0 : 1);
        QVERIFY(!named.contains(takenBeforeTheLock.value(0)));
        for (const QString& folder : {home.PrefsFolder(), away, QFileInfo(made).absolutePath()}) {
            const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            QVERIFY2(!left.join(u' ').contains(QStringLiteral(".work-")), qPrintable(left.join(u' ')));
        }
        QVERIFY(!QFileInfo::exists(SupPrefs::WorkFileRecordName()));
        if (operation == QLatin1String("preferences"))
            QCOMPARE(SupPrefs::GetPref(QStringLiteral("Master")), QStringLiteral("False"));
        else if (operation == QLatin1String("re-key"))
            QCOMPARE(TestDatabase::EntriesIn(path, QStringLiteral("new key")), kEntries);
        else if (operation == QLatin1String("backup"))
            QCOMPARE(TestDatabase::EntriesIn(away + App::DatabaseFileName(), QString()), kEntries);
        else
            QVERIFY(QFileInfo(made).isFile());
    }

private:
    QTemporaryDir templates;

    QString Template(const QString& key) const {
        return templates.filePath(key.isEmpty() ? QStringLiteral("plain.db") : QStringLiteral("keyed.db"));
    }

    static QStringList ChildArguments(const QString& operation, const QString& path, const QString& oldKey,
                                      const QString& newKey) {
        return {QStringLiteral("--child"), operation, path, oldKey, newKey};
    }

    // How long the operation takes when nobody kills it, in microseconds.
    qint64 UninterruptedRun(const QString& operation, const QString& oldKey, const QString& newKey) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("test.db"));
        if (operation != QLatin1String("create") && !QFile::copy(Template(oldKey), path))
            return -1;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), ChildArguments(operation, path, oldKey, newKey));
        if (NextLine(child) != "go")
            return -1;
        QElapsedTimer timer;
        timer.start();
        if (NextLine(child) != "done")
            return -1;
        const qint64 span = timer.nsecsElapsed() / 1000;
        if (!child.waitForFinished(kChildLimitMs) || child.exitCode() != 0)
            return -1;
        return span;
    }

    // One key change on a fresh copy, killed after the delay: the database
    // opens with exactly one of the two keys and holds every entry, and the
    // start's clean-up leaves no work file.
    void KillTrial(const QString& oldKey, const QString& newKey, qint64 delayMicroseconds, int* leftBehind,
                   int* changed) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("test.db"));
        QVERIFY(QFile::copy(Template(oldKey), path));
        QVERIFY(KillHalfWay(QStringLiteral("rekey"), path, oldKey, newKey, delayMicroseconds));

        const int withOld = TestDatabase::EntriesIn(path, oldKey);
        const int withNew = TestDatabase::EntriesIn(path, newKey);
        QVERIFY2((withOld >= 0) != (withNew >= 0),
                 qPrintable(QStringLiteral("killed after %1 us").arg(delayMicroseconds)));
        QCOMPARE(std::max(withOld, withNew), kEntries);
        *changed += withNew >= 0;

        *leftBehind += Entries(folder.path()).size() > 1;
        QString problem;
        QVERIFY2(Database::RemoveWorkFiles(path, &problem), qPrintable(problem));
        QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("test.db")});
    }

    bool KillHalfWay(const QString& operation, const QString& path, const QString& oldKey, const QString& newKey,
                     qint64 delayMicroseconds) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), ChildArguments(operation, path, oldKey, newKey));
        if (NextLine(child) != "go")
            return false;
        if (delayMicroseconds >= kAfterTheEnd)
            return child.waitForFinished(kChildLimitMs) && child.exitStatus() == QProcess::NormalExit &&
                   child.exitCode() == 0;
        // The kill point itself, counted from the start of the work.
        QThread::usleep(static_cast<unsigned long>(delayMicroseconds));
        if (child.state() == QProcess::NotRunning)
            return true;
        child.kill();  // SIGKILL
        return child.waitForFinished(kChildLimitMs);
    }
};

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv);
    QApplication application(argc, argv);
    TestWorkFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workfiles.moc"
