// The lock that keeps a second running copy of the program off a database:
// every way of naming the same file meets the same lock, other users and
// things planted at the lock file's name cannot take or block it, the lock
// follows a file put in place of the old one, the database engine's own
// locks work beside it, and a file system without locks is said.
#include "database/Database.h"
#include "database/DatabaseLock.h"
#include "support/FileMode.h"
#include "support/OtherProcess.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

constexpr uid_t kOtherUser = 4243;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

void MakeFile(const QString& path, mode_t mode = 0600) {
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    QVERIFY2(fd >= 0, std::strerror(errno));
    ::fchmod(fd, mode);
    ::close(fd);
}

}  // namespace

class TestDatabaseLock : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString first;   // a folder holding the database
    QString second;  // another folder
    QString database;

    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

private Q_SLOTS:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        first = Path(QStringLiteral("first"));
        second = Path(QStringLiteral("second"));
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
        database = QDir(first).filePath(QStringLiteral("Brindlecove Passwords.db"));
    }

    void cleanup() {
        DatabaseLock::SetLockErrorForTests(0);
        // Folders another user's test made its own stay removable.
        QVERIFY(QFile::setPermissions(first, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        dir.reset();
    }

    void everyNameOfTheDatabaseMeetsOneLock_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fileFirst");  // the file is there before the first lock
        QTest::addColumn<bool>("same");       // the second name leads to the same database
        QTest::newRow("the same name") << "same" << true << true;
        QTest::newRow("the same name, before the file is made") << "same" << false << true;
        QTest::newRow("its folder through a symbolic link") << "folder link" << true << true;
        QTest::newRow("a symbolic link at the name") << "name link" << true << true;
        QTest::newRow("a hard link in another folder") << "hard link" << true << true;
        QTest::newRow("a hard link to a file made after the lock") << "hard link" << false << true;
        QTest::newRow("another database in another folder") << "other" << true << false;
    }

    // A second lock by any name of the same file is refused while the first
    // holds; the first's lock file (owner-only) goes when it lets go.
    void everyNameOfTheDatabaseMeetsOneLock() {
        QFETCH(QString, how);
        QFETCH(bool, fileFirst);
        QFETCH(bool, same);
        const QString name = QStringLiteral("Brindlecove Passwords.db");
        if (fileFirst)
            MakeFile(database);
        DatabaseLock held;
        QCOMPARE(held.Take(database, QStringLiteral("one")), DatabaseLock::Result::Taken);
        QVERIFY2(held.Problem().isEmpty(), qPrintable(held.Problem()));
        if (!fileFirst) {
            MakeFile(database);
            QCOMPARE(held.Follow(database), DatabaseLock::Result::Taken);
        }
        const QString lockFile = DatabaseLock::LockFileFor(database);
        QCOMPARE(QFileInfo(lockFile).absolutePath(), QFileInfo(first).canonicalFilePath());
        QCOMPARE(FileMode(lockFile), 0600u);

        QString other = QDir(second).filePath(name);
        if (how == QLatin1String("same")) {
            other = database;
        } else if (how == QLatin1String("folder link")) {
            QVERIFY(QFile::link(first, Path(QStringLiteral("alias"))));
            other = Path(QStringLiteral("alias/") + name);
        } else if (how == QLatin1String("name link")) {
            QVERIFY(QFile::link(database, other));
        } else if (how == QLatin1String("hard link")) {
            QCOMPARE(::link(Native(database).constData(), Native(other).constData()), 0);
        } else {
            MakeFile(other);
        }
        DatabaseLock secondCopy;
        QCOMPARE(secondCopy.Take(other, QStringLiteral("two")),
                 same ? DatabaseLock::Result::Busy : DatabaseLock::Result::Taken);
        QCOMPARE(secondCopy.Holds(), !same);
        held.Release();
        QVERIFY(!QFileInfo::exists(lockFile));
        QCOMPARE(secondCopy.Take(other), DatabaseLock::Result::Taken);
    }

    void holderMark_data() {
        QTest::addColumn<QString>("firstHolder");
        QTest::addColumn<QString>("secondHolder");
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<bool>("sameHolder");
        QTest::newRow("same holder") << "socket A"
                                     << "socket A" << false << true;
        QTest::newRow("same holder, by a hard link") << "socket A"
                                                     << "socket A" << true << true;
        QTest::newRow("another holder") << "socket A"
                                        << "socket B" << false << false;
        QTest::newRow("another holder, by a hard link") << "socket A"
                                                        << "socket B" << true << false;
        QTest::newRow("holder without a mark") << ""
                                               << "socket A" << false << false;
    }

    // A start that finds the database busy learns whether the copy holding
    // it took the lock with the same name (the same socket) as its own.
    void holderMark() {
        QFETCH(QString, firstHolder);
        QFETCH(QString, secondHolder);
        QFETCH(bool, hardLink);
        QFETCH(bool, sameHolder);
        MakeFile(database);
        DatabaseLock held;
        QCOMPARE(held.Take(database, firstHolder), DatabaseLock::Result::Taken);
        QString other = database;
        if (hardLink) {
            other = QDir(second).filePath(QStringLiteral("Brindlecove Passwords.db"));
            QCOMPARE(::link(Native(database).constData(), Native(other).constData()), 0);
        }
        DatabaseLock secondCopy;
        QCOMPARE(secondCopy.Take(other, secondHolder), DatabaseLock::Result::Busy);
        QCOMPARE(secondCopy.BusyWithHolder(), sameHolder);
    }

    void thingsAtTheLockFilesName_data() {
        QTest::addColumn<QString>("thing");
        QTest::newRow("symbolic link to a file of the user") << "link";
        QTest::newRow("hard link to a file of the user") << "hard link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("file of another user") << "foreign";
    }

    // Whatever else sits at the lock file's name is left alone and not used
    // as the lock. The file's own lock still keeps a second copy off; with
    // no file yet, no lock at all can be had.
    void thingsAtTheLockFilesName() {
        QFETCH(QString, thing);
        const QString lockFile = DatabaseLock::LockFileFor(database);
        const QString victim = QDir(second).filePath(QStringLiteral("notes.txt"));
        MakeFile(victim);
        if (thing == QLatin1String("link")) {
            QVERIFY(QFile::link(victim, lockFile));
        } else if (thing == QLatin1String("hard link")) {
            QCOMPARE(::link(Native(victim).constData(), Native(lockFile).constData()), 0);
        } else if (thing == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lockFile));
        } else if (thing == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(Native(lockFile).constData(), 0600), 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("making a file of another user needs the superuser");
            MakeFile(lockFile);
            QCOMPARE(::chown(Native(lockFile).constData(), kOtherUser, kOtherUser), 0);
        }
        struct stat before {};
        QCOMPARE(::lstat(Native(lockFile).constData(), &before), 0);

        DatabaseLock noFile;
        QCOMPARE(noFile.Take(database), DatabaseLock::Result::Failed);
        QVERIFY2(noFile.Problem().contains(lockFile), qPrintable(noFile.Problem()));

        MakeFile(database);
        DatabaseLock held;
        QCOMPARE(held.Take(database), DatabaseLock::Result::Taken);
        DatabaseLock secondCopy;
        QCOMPARE(secondCopy.Take(database), DatabaseLock::Result::Busy);
        held.Release();

        struct stat after {};
        QCOMPARE(::lstat(Native(lockFile).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(QFileInfo(victim).size(), 0);
    }

    void otherUserCannotKeepTheOwnerOut_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("plantsLockFile");  // the other user may write in the folder
        QTest::addColumn<DatabaseLock::Result>("result");
        QTest::newRow("readable folder") << 0755 << 0600 << false << DatabaseLock::Result::Taken;
        QTest::newRow("readable folder and file") << 0755 << 0644 << false << DatabaseLock::Result::Taken;
        QTest::newRow("folder others may write") << 01777 << 0600 << true << DatabaseLock::Result::Taken;
        // Nothing of the owner's is left to lock: said, never refused as busy.
        QTest::newRow("folder others may write, readable file")
            << 01777 << 0644 << true << DatabaseLock::Result::Failed;
    }

    // Another user holds every lock it can get (flock and fcntl, shared, on
    // the folder and the file; a lock file of its own when it may write in
    // the folder). The owner is never told the database is busy, and the
    // other user cannot take the owner's lock.
    void otherUserCannotKeepTheOwnerOut() {
        if (::geteuid() != 0)
            QSKIP("another user's process needs the superuser");
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(bool, plantsLockFile);
        QFETCH(DatabaseLock::Result, result);
        QCOMPARE(::chmod(Native(dir->path()).constData(), 0755), 0);
        QCOMPARE(::chmod(Native(first).constData(), mode_t(folderMode)), 0);
        MakeFile(database, mode_t(fileMode));
        const QString lockFile = DatabaseLock::LockFileFor(database);
        OtherProcess other(
            [&] {
                bool held = OtherProcess::LockEverythingReadable(Native(first));
                if (fileMode & 04)
                    held = held && OtherProcess::LockEverythingReadable(Native(database));
                static DatabaseLock planted;
                if (plantsLockFile)
                    return held && planted.Take(database) == DatabaseLock::Result::Taken;
                return held && ::open(Native(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) < 0;
            },
            kOtherUser);
        QVERIFY(other.Run());

        DatabaseLock owner;
        QCOMPARE(owner.Take(database, QStringLiteral("owner")), result);
        if (result == DatabaseLock::Result::Failed) {
            QVERIFY2(owner.Problem().contains(lockFile), qPrintable(owner.Problem()));
        } else {
            DatabaseLock secondCopy;
            QCOMPARE(secondCopy.Take(database), DatabaseLock::Result::Busy);
        }
    }

    // A copy stopped (SIGSTOP) keeps the lock; a killed one leaves none,
    // and its lock file is taken over.
    void stoppedCopyKeepsItKilledCopyLeavesIt() {
        MakeFile(database);
        OtherProcess holder([&] {
            static DatabaseLock kept;
            return kept.Take(database) == DatabaseLock::Result::Taken;
        });
        QVERIFY(holder.Run());
        QCOMPARE(::kill(holder.Pid(), SIGSTOP), 0);
        DatabaseLock secondCopy;
        QCOMPARE(secondCopy.Take(database), DatabaseLock::Result::Busy);
        holder.Kill();
        QVERIFY(QFileInfo::exists(DatabaseLock::LockFileFor(database)));
        QCOMPARE(secondCopy.Take(database), DatabaseLock::Result::Taken);
        QVERIFY(secondCopy.Problem().isEmpty());
    }

    // A new key or a move puts another file at the name: the lock follows
    // it, and the file it held before is free. After a move the new
    // folder's name lock is kept, the old folder's lock file goes.
    void followsTheFileAtTheName() {
        MakeFile(database);
        DatabaseLock held;
        QCOMPARE(held.Take(database, QStringLiteral("one")), DatabaseLock::Result::Taken);
        const QString oldFile = QDir(second).filePath(QStringLiteral("old.db"));
        QCOMPARE(::link(Native(database).constData(), Native(oldFile).constData()), 0);
        const QString work = QDir(first).filePath(QStringLiteral("work"));
        MakeFile(work);
        QCOMPARE(::rename(Native(work).constData(), Native(database).constData()), 0);
        QCOMPARE(held.Follow(database), DatabaseLock::Result::Taken);
        DatabaseLock byOldFile;
        QCOMPARE(byOldFile.Take(oldFile), DatabaseLock::Result::Taken);
        byOldFile.Release();
        const QString newLink = QDir(second).filePath(QStringLiteral("new.db"));
        QCOMPARE(::link(Native(database).constData(), Native(newLink).constData()), 0);
        DatabaseLock byNewFile;
        QCOMPARE(byNewFile.Take(newLink), DatabaseLock::Result::Busy);

        // Moved to a third folder by a second name, as a move on one file system does.
        const QString third = Path(QStringLiteral("third"));
        QVERIFY(QDir().mkpath(third));
        const QString target = QDir(third).filePath(QStringLiteral("Brindlecove Passwords.db"));
        DatabaseLock targetLock;
        QCOMPARE(targetLock.Take(target), DatabaseLock::Result::Taken);
        QCOMPARE(::link(Native(database).constData(), Native(target).constData()), 0);
        QCOMPARE(held.Follow(target), DatabaseLock::Result::Taken);
        QCOMPARE(::unlink(Native(database).constData()), 0);
        held.TakeNameFrom(std::move(targetLock));
        QVERIFY(!targetLock.Holds());
        QVERIFY(!QFileInfo::exists(DatabaseLock::LockFileFor(database)));
        QVERIFY(QFileInfo::exists(DatabaseLock::LockFileFor(target)));
        DatabaseLock oldFolder;
        QCOMPARE(oldFolder.Take(database), DatabaseLock::Result::Taken);
        DatabaseLock secondCopy;
        QCOMPARE(secondCopy.Take(target, QStringLiteral("one")), DatabaseLock::Result::Busy);
        QVERIFY(secondCopy.BusyWithHolder());
        QCOMPARE(secondCopy.Take(newLink), DatabaseLock::Result::Busy);
    }

    // The engine's locks on the same file work as ever beside this lock, in
    // this process and in another: a write of one connection keeps another
    // process's write out until it is committed, then that write goes
    // through, and every row is read back.
    void engineLocksWorkBesideIt() {
        {
            TestDatabase made(database, QString());
            made.AddCategory(QStringLiteral("Alpha"));
        }
        QStringList otherNames{QStringLiteral("Early"), QStringLiteral("Gamma")};
        OtherProcess otherWriter([&] {
            Database other;
            other.SetDatabaseFile(database);
            return other.Connect() &&
                   other.SQLExecute(QStringLiteral("INSERT INTO Categories (Category) VALUES (?)"),
                                    {otherNames.takeFirst()}) &&
                   other.Commit();
        });
        DatabaseLock held;
        QCOMPARE(held.Take(database), DatabaseLock::Result::Taken);
        Database db;
        db.SetDatabaseFile(database);
        db.SetOpeningHook(
            [&held](const QString& path, QString*) { return held.Follow(path) == DatabaseLock::Result::Taken; });
        QVERIFY(db.Connect());
        QVERIFY(
            db.SQLExecute(QStringLiteral("INSERT INTO Categories (Category) VALUES (?)"), {QStringLiteral("Beta")}));
        QVERIFY(db.InTransaction());
        // Taking the same lock again (a second claim) leaves the engine's locks be.
        QCOMPARE(held.Take(database), DatabaseLock::Result::Taken);
        QCOMPARE(held.Follow(database), DatabaseLock::Result::Taken);

        QVERIFY(!otherWriter.Run());
        QVERIFY(db.Commit());
        QVERIFY(otherWriter.Run());

        std::unique_ptr<RecordSet> rows = db.SQLSelect(QStringLiteral("SELECT Category FROM Categories ORDER BY ID"));
        QVERIFY(rows);
        QStringList names;
        for (; !rows->IsEOF(); rows->MoveNext())
            names << rows->IdxField(1).StringValue();
        QCOMPARE(names, (QStringList{"Alpha", "Beta", "Gamma"}));
        db.Close();
    }

    // A file system that locks nothing: no lock is held and the reason is
    // given; no lock file is left behind.
    void fileSystemWithoutLocks() {
        MakeFile(database);
        DatabaseLock::SetLockErrorForTests(ENOLCK);
        DatabaseLock lock;
        QCOMPARE(lock.Take(database), DatabaseLock::Result::Failed);
        QVERIFY(!lock.Holds());
        QVERIFY2(lock.Problem().contains(QString::fromLocal8Bit(std::strerror(ENOLCK))), qPrintable(lock.Problem()));
        QVERIFY(!QFileInfo::exists(DatabaseLock::LockFileFor(database)));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLock)
#include "tst_data_database_lock.moc"
