// Moving, backing up and defragmenting the database from the preferences
// window, on real files, with faults injected at every step.
#include "core/App.h"
#include "data/DatabaseMaintenance.h"
#include "data/MoveJournal.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "database/DatabaseLock.h"
#include "database/WorkFileRecord.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/FileChooser.h"
#include "platform/PrivateSaveFile.h"
#include "security/LogInWindow.h"
#include "settings/PrefsWindow.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/InChild.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

// The number of entries every test database starts with. ExpectOpenAndWhole and the EntriesIn
// checks compare against it.
const int kEntries = 60;

// Folder paths in these tests end in exactly one slash so a file name can be appended directly.
// "/a/b" becomes "/a/b/", and "/a/b/" is left as it is.
QString Slash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// Work files of a move or backup in a folder (they are named after the target).
QStringList WorkFilesIn(const QString& folder) {
    // Hidden and System are added so that dot-named or special entries matching the pattern are
    // listed too.
    return QDir(folder).entryList({App::DatabaseFileName() + QStringLiteral(".work-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Whatever a killed run leaves of the program's in a folder: work files of
// any file written there, the move's note and the record of work files.
QStringList LeftoversIn(const QString& folder) {
    QStringList found;
    // Names are compared as folder + name against the full paths of the journal and the work file
    // record, so each folder passed in must end in a slash.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        if (name.contains(QStringLiteral(".work-")) || folder + name == SupPrefs::MoveJournalName() ||
            folder + name == SupPrefs::WorkFileRecordName())
            found << name;
    }
    return found;
}

// In a child process: `db` connected to the database at `file` with `key`;
// the child ends with status 10 when it does not connect.
void ConnectOrExit(Database& db, const QString& file, const QString& key) {
    // Exit status 10 keeps a failed connect apart from the 0 and 11 that callers check, and from
    // death by signal.
    db.SetDatabaseFile(file);
    db.SetEncryptionKey(key);
    if (!db.Connect())
        _exit(10);
}

// In a child process: the process is killed as the maintenance reaches `step`.
void KillAtStep(int step) {
    // SIGKILL gives the child no chance to run destructors or exit handlers, so the files are left
    // as a crash would leave them. The step is compared as an int because it arrives from the test
    // data that way.
    DatabaseMaintenance::SetStepHook([step](DatabaseMaintenance::Step reached) {
        if (int(reached) == step)
            ::kill(::getpid(), SIGKILL);
    });
}

}  // namespace

class TestMove : public QObject {
    Q_OBJECT

private:
    // Owns the running program; each test builds it anew in Start and cleanup destroys it.
    std::unique_ptr<MainWindowHarness> harness;
    // Answers the modal windows the program opens and records their texts in messages and
    // questions; answers are queued with QueueAnswer or QueueHandler.
    std::unique_ptr<ModalDriver> driver;
    // The preferences folder, which also holds the database at the start. It ends in a separator,
    // as the chopped(1) in sameFolderDoesNothing relies on.
    QString dataFolder;
    QString chosen;   // what the folder chooser answers
    QString offered;  // the folder it was asked to start in
    // Engaged only for rows that use a second file system; resetting it in cleanup removes the
    // temporary folder.
    std::optional<QTemporaryDir> otherDisk;

    // A started program with one category of kEntries entries, keyed when `key` is set.
    void Start(const QString& key) {
        // The driver is created before anything can open a modal window. Encrypt runs after the
        // entries are added, so a keyed database holds all kEntries under the key.
        harness = std::make_unique<MainWindowHarness>();
        harness->Start();
        driver = std::make_unique<ModalDriver>();
        dataFolder = harness->home.PrefsFolder();
        const qint64 category = harness->AddCategory(QStringLiteral("Bank"));
        for (int i = 0; i < kEntries; ++i)
            harness->AddEntry(category, QStringLiteral("Entry %1").arg(i));
        if (!key.isEmpty())
            QVERIFY(harness->app->DB->Encrypt(key));
        // The chooser never opens: it records the folder it was told to start in and returns
        // chosen, so tests set chosen before clicking a button.
        FileChooser::SetAnswerer([this](FileChooser::Kind, const QString&, const QString& start) {
            offered = start;
            return chosen;
        });
    }

    QString Folder(const QString& name) {
        const QString folder = harness->home.Path(name);
        // The folder is created so that the chooser can hand back an existing folder.
        QDir().mkpath(folder);
        return Slash(folder);
    }

    // The folder to move to: "away" beside the database, or a folder on a
    // second file system (empty when there is none).
    QString Away(bool otherFileSystem) {
        if (!otherFileSystem)
            return Folder(QStringLiteral("away"));
        // QTemporaryDir fills in the trailing XXXXXX. /dev/shm is a memory file system on Linux,
        // normally apart from the home folder, so the move has to copy rather than rename. An
        // invalid directory yields an empty path and the tests skip.
        otherDisk.emplace(QStringLiteral("/dev/shm/brindlecove-move-XXXXXX"));
        return otherDisk->isValid() ? Slash(otherDisk->path()) : QString();
    }

    // The database the program has open holds every entry.
    void ExpectOpenAndWhole() {
        QVERIFY(harness->app->DB->IsConnected());
        // count(*) is read as field 1 through IdxField.
        std::unique_ptr<RecordSet> rs = harness->app->DB->SQLSelect(QStringLiteral("SELECT count(*) FROM Passwords"));
        QVERIFY(rs);
        QCOMPARE(int(rs->IdxField(1).IntegerValue()), kEntries);
    }

    void Browse(const QString& folder) {
        chosen = folder;
        PrefsWindow* w = PrefsWindow::Instance();
        // The click runs the whole move before returning; any message or question it raises is
        // answered and recorded by the driver.
        w->btnBrowse->click();
    }

    QString Location() { return PrefsWindow::Instance()->edLocation->text(); }

    // After a move to `folder`, the program's lock went with the database: a
    // second copy is kept off it by its name and by a second name of the
    // file itself, and the folder it left is free.
    void ExpectLockMovedTo(const QString& folder, const QString& left) {
        // The second lock must be refused both under the database's own name and under a hard link
        // to the same file in another folder, so the lock follows the file and not its path. The
        // folder left behind must have no lock file, and a lock there is granted.
        const QString file = folder + App::DatabaseFileName();
        DatabaseLock secondCopy;
        QCOMPARE(secondCopy.Take(file), DatabaseLock::Result::Busy);
        const QString linked = folder + QStringLiteral("linked/");
        QVERIFY(QDir().mkpath(linked));
        QCOMPARE(::link(QFile::encodeName(file).constData(),
                        QFile::encodeName(linked + App::DatabaseFileName()).constData()),
                 0);
        QCOMPARE(secondCopy.Take(linked + App::DatabaseFileName()), DatabaseLock::Result::Busy);
        QVERIFY(QDir(linked).removeRecursively());
        QVERIFY(!QFileInfo::exists(DatabaseLock::LockFileFor(left + App::DatabaseFileName())));
        QCOMPARE(secondCopy.Take(left + App::DatabaseFileName()), DatabaseLock::Result::Taken);
    }

    // After a failed move: the database keyed "k" is where it was, connected
    // and whole.
    void ExpectNotMoved() {
        // The key "k" is fixed here because every caller starts its database with that key.
        QCOMPARE(Location(), dataFolder);
        QCOMPARE(harness->app->DB->DatabaseFile(), dataFolder + App::DatabaseFileName());
        QCOMPARE(TestDatabase::EntriesIn(dataFolder + App::DatabaseFileName(), QStringLiteral("k")), kEntries);
        ExpectOpenAndWhole();
    }

    // The next start of the program, its master password given.
    void RestartWithKey(const QString& key) {
        // On restart the queued handler fills in the login prompt and confirms it; any other
        // window is closed.
        driver->QueueHandler([key](QWidget* modal) {
            if (auto* prompt = qobject_cast<LogInWindow*>(modal)) {
                prompt->edPassword->setText(key);
                prompt->btnOk->click();
            } else {
                modal->close();
            }
        });
        harness->Restart();
        // A quitting program would mean the login with the given key was not accepted.
        QVERIFY(!harness->app->IsQuitting());
    }

private slots:
    // Qt Test calls this after every test function and data row, so each row starts from a fresh
    // program. Hooks are cleared first, and the preferences window is deleted before the harness
    // that runs the program.
    void cleanup() {
        FileChooser::SetAnswerer(nullptr);
        DatabaseMaintenance::SetStepHook(nullptr);
        if (PrefsWindow::Exists())
            delete PrefsWindow::Instance();
        driver.reset();
        harness.reset();
        otherDisk.reset();
    }

    void moveThereAndBack_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("plain") << "" << false;
        QTest::newRow("keyed") << "Master Key" << false;
        QTest::newRow("plain, other file system") << "" << true;
        QTest::newRow("keyed, other file system") << "Master Key" << true;
    }

    void moveThereAndBack() {
        QFETCH(QString, key);
        QFETCH(bool, otherFileSystem);
        Start(key);
        const QString away = Away(otherFileSystem);
        if (away.isEmpty())
            QSKIP("no second file system to move to");
        // Selects category 0 and entry index 2, so the check on ListIndex after the move shows
        // that the selection survived it.
        harness->app->cidx = 0;
        harness->app->pidx = 2;

        Browse(away);
        QCOMPARE(offered, dataFolder);  // the chooser starts where the database is
        QVERIFY2(driver->messages.isEmpty(), qPrintable(driver->messages.join(u'|')));
        // A successful move leaves no database at the old place.
        QVERIFY(!QFile::exists(dataFolder + App::DatabaseFileName()));
        // Only an unkeyed database may look like a plain SQLite file at its new place.
        QCOMPARE(Database::LooksLikePlainSQLite(away + App::DatabaseFileName()), key.isEmpty());
        // The moved file must be readable and writable by its owner alone.
        QCOMPARE(FileMode(away + App::DatabaseFileName()), 0600u);
        QCOMPARE(harness->app->DB->DatabaseFile(), away + App::DatabaseFileName());
        QCOMPARE(harness->app->DB->EncryptionKey(), key);
        QCOMPARE(Location(), away);
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("Location")), away);
        QCOMPARE(harness->window->PasswordListBox->ListCount(), kEntries);
        QCOMPARE(harness->window->PasswordListBox->ListIndex(), 2);
        ExpectOpenAndWhole();
        QCOMPARE(TestDatabase::EntriesIn(away + App::DatabaseFileName(), key), kEntries);
        ExpectLockMovedTo(away, dataFolder);

        // Moving back checks the other direction: the lock returns and no work file is left on
        // either side.
        Browse(dataFolder);
        QVERIFY(driver->messages.isEmpty());
        QVERIFY(!QFile::exists(away + App::DatabaseFileName()));
        QCOMPARE(Location(), dataFolder);
        QCOMPARE(harness->app->LocationFolder(), dataFolder);
        ExpectOpenAndWhole();
        ExpectLockMovedTo(dataFolder, away);
        QCOMPARE(WorkFilesIn(away), QStringList());
        QCOMPARE(WorkFilesIn(dataFolder), QStringList());
    }

    void sameFolderDoesNothing_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("trailing separators") << "//";
        QTest::newRow("dot") << "/./";
        QTest::newRow("dot dot") << "/../Brindlecove/";
        QTest::newRow("symbolic link") << "link";
    }

    void sameFolderDoesNothing() {
        QFETCH(QString, spelling);
        Start(QStringLiteral("k"));
        // The trailing slash is dropped before each spelling is added. The dot dot row climbs out
        // and back in by the folder's last name, so it only names the same folder when that name
        // matches.
        QString folder = dataFolder.chopped(1) + spelling;
        // This row replaces the spelling with a symbolic link that points at the data folder.
        if (spelling == QLatin1String("link")) {
            folder = harness->home.Path(QStringLiteral("link"));
            QVERIFY(QFile::link(dataFolder, folder));
        }
        Browse(folder);
        // No message and no question: every spelling is recognised as the folder the database is
        // already in, and nothing happens.
        QVERIFY(driver->messages.isEmpty());
        QVERIFY(driver->questions.isEmpty());
        QCOMPARE(Location(), dataFolder);
        QCOMPARE(TestDatabase::EntriesIn(dataFolder + App::DatabaseFileName(), QStringLiteral("k")), kEntries);
        ExpectOpenAndWhole();
    }

    void fileOfTheSameNameAsksFirst() {
        Start(QString());
        const QString away = Folder(QStringLiteral("away"));
        QVERIFY(WriteFile(away + App::DatabaseFileName(), "someone else's"));
        // The first answer, No, must leave the other file byte for byte and the database in place.
        // The second, Yes, lets the move overwrite it.
        driver->QueueAnswer(false);
        Browse(away);
        QCOMPARE(driver->questions,
                 QStringList{"A file of the same name already exists in the chosen location, overwrite?"});
        QCOMPARE(ReadAll(away + App::DatabaseFileName()), QByteArray("someone else's"));
        QCOMPARE(Location(), dataFolder);
        ExpectOpenAndWhole();

        driver->QueueAnswer(true);
        Browse(away);
        QCOMPARE(Location(), away);
        QCOMPARE(TestDatabase::EntriesIn(away + App::DatabaseFileName(), QString()), kEntries);
        ExpectOpenAndWhole();
    }

    // Faults on the way: the database stays at its old place, connected with its key.
    void failedMoveKeepsTheDatabase_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");  // its first line
        // The full disk row's message is empty because that row runs the move in a child without
        // the window.
        const QString unableToMove = QStringLiteral("Unable to move the password database.");
        QTest::newRow("folder where the file must go") << "directory target"
                                                       << "Unable to overwrite file.";
        QTest::newRow("read-only folder") << "read-only" << unableToMove;
        QTest::newRow("full disk") << "full disk" << QString();
    }

    void failedMoveKeepsTheDatabase() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Start(QStringLiteral("k"));
        // Only the full disk row moves to the second file system, where the copy has to write the
        // data and can hit the size limit.
        const QString away = Away(fault == QLatin1String("full disk"));
        if (away.isEmpty())
            QSKIP("no second file system to move to");
        std::optional<ReadOnlyFolder> readOnly;
        if (fault == QLatin1String("directory target")) {
            // A folder at the database's name; the queued Yes answers the overwrite question, and
            // the move must then fail.
            QVERIFY(QDir().mkpath(away + App::DatabaseFileName()));
            driver->QueueAnswer(true);
        } else if (fault == QLatin1String("read-only")) {
            // Refuses is checked so the row only goes on when writes into the folder really fail.
            readOnly.emplace(away);
            QVERIFY(readOnly->Refuses());
        }
        if (fault == QLatin1String("full disk")) {
            const QString file = dataFolder + App::DatabaseFileName();
            const qint64 size = QFileInfo(file).size();
            // The copy runs in a child whose files may not grow past a third of the database.
            const int status = InChild([&] {
                // The limit is a third of the database's size: a 300000-byte database lets a file
                // grow to 100000 bytes, so the copy cannot finish.
                const FileSizeLimit full(rlim_t(size / 3));
                Database db;
                ConnectOrExit(db, file, QStringLiteral("k"));
                QString problem;
                const auto result = DatabaseMaintenance(db).Move(away + App::DatabaseFileName(), {}, &problem);
                // Status 0 only when Move reports Failed and the child's connection is still open;
                // anything else gives 11.
                _exit(result == DatabaseMaintenance::MoveResult::Failed && db.IsConnected() ? 0 : 11);
            });
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            // The failed copy leaves no file in the target folder; QDir::Files does not count
            // folders.
            QVERIFY(QDir(away).entryList(QDir::Files).isEmpty());
        } else {
            Browse(away);
            QCOMPARE(driver->messages.size(), 1);
            QCOMPARE(driver->messages[0].section(u'\n', 0, 0), message);
        }
        ExpectNotMoved();
        // isFile is false both when nothing is there and when a folder is, which covers the
        // directory target row.
        QVERIFY(!QFileInfo(away + App::DatabaseFileName()).isFile());
    }

    void killedAtEachStep_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<QString>("key");
        using Step = DatabaseMaintenance::Step;
        // Each of the six steps is combined with both file systems and both a keyed and a plain
        // database, giving 24 rows.
        for (const auto& [step, name] :
             {std::pair{Step::Closed, "closed"}, std::pair{Step::Noted, "noted"},
              std::pair{Step::CopyWritten, "copied"}, std::pair{Step::Placed, "placed"},
              std::pair{Step::Stored, "stored"}, std::pair{Step::OldRemoved, "old removed"}}) {
            for (const bool otherFileSystem : {false, true}) {
                // Names rows as, for example, "copied, other file system, plain".
                for (const QString& key : {QStringLiteral("k"), QString()})
                    QTest::addRow("%s%s%s", name, otherFileSystem ? ", other file system" : "",
                                  key.isEmpty() ? ", plain" : "")
                        << int(step) << otherFileSystem << key;
            }
        }
    }

    // Killed at any step, the next start finds a whole database where the
    // stored location says, and nowhere else: a second name or copy left
    // there would keep the secrets as they were, in the clear for a file
    // without a master password, whatever password the user sets later.
    void killedAtEachStep() {
        QFETCH(int, step);
        QFETCH(bool, otherFileSystem);
        QFETCH(QString, key);
        Start(key);
        const QString away = Away(otherFileSystem);
        if (away.isEmpty())
            QSKIP("no second file system to move to");
        // The old location is stored explicitly, so that a kill before the new one is stored
        // leaves the data folder for LocationFolder to read.
        SupPrefs::PutPref(QStringLiteral("Location"), dataFolder);
        // The parent's connection is closed so the child is the only one working on the file when
        // it is killed.
        harness->app->DB->Close();
        const int status = InChild([&] {
            KillAtStep(step);
            Database db;
            ConnectOrExit(db, dataFolder + App::DatabaseFileName(), key);
            QString problem;
            (void)DatabaseMaintenance(db).Move(
                away + App::DatabaseFileName(), [&] { return SupPrefs::PutPref(QStringLiteral("Location"), away); },
                &problem);
        });
        // Death by signal shows the hook fired, so the step was reached.
        QVERIFY(WIFSIGNALED(status));
        const QString location = harness->app->LocationFolder();
        // Depending on the step, the kill came before or after the new location was stored, so
        // either folder is allowed.
        QVERIFY(location == dataFolder || location == away);
        QCOMPARE(TestDatabase::EntriesIn(location + App::DatabaseFileName(), key), kEntries);
        using Step = DatabaseMaintenance::Step;
        // Only on a second file system, killed at Noted or CopyWritten, is exactly one work file
        // expected in away. Every other row, including Placed on a second file system, leaves
        // none.
        const bool copying = otherFileSystem && (int(Step::CopyWritten) == step || int(Step::Noted) == step);
        QCOMPARE(WorkFilesIn(away).size(), copying ? 1 : 0);

        // The next start settles the move and removes the killed run's work
        // file, away from the database too.
        if (key.isEmpty())
            harness->Restart();
        else
            RestartWithKey(key);
        QVERIFY(!harness->app->IsQuitting());
        QCOMPARE(driver->messages, QStringList());
        QCOMPARE(harness->app->DB->DatabaseFile(), location + App::DatabaseFileName());
        ExpectOpenAndWhole();
        // The other place must hold neither the file nor a dangling link; exists is false for a
        // broken link, so isSymLink is checked as well.
        const QString other = (location == away ? dataFolder : away) + App::DatabaseFileName();
        QVERIFY2(!QFileInfo::exists(other) && !QFileInfo(other).isSymLink(), qPrintable(other));
        QCOMPARE(QFileInfo(location + App::DatabaseFileName()).isFile(), true);
        QCOMPARE(LeftoversIn(away), QStringList());
        QCOMPARE(LeftoversIn(dataFolder), QStringList());
        // Only plain rows go on to check that no clear copy of the secrets remains.
        if (!key.isEmpty())
            return;

        // The user then sets a master password: no file anywhere keeps the
        // entries in the clear.
        QVERIFY(harness->app->DB->Encrypt(QStringLiteral("new key")));
        // Walks both folders, subfolders and hidden files included. "Entry 1" also matches Entry
        // 10 to Entry 19, so any clear copy of those titles shows up.
        for (const QString& folder : {dataFolder, away}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                QVERIFY2(!Database::LooksLikePlainSQLite(file), qPrintable(file));
                QVERIFY2(!ReadAll(file).contains("Entry 1"), qPrintable(file));
            }
        }
        // After Encrypt, the new key opens the database at the stored location with every entry.
        QCOMPARE(TestDatabase::EntriesIn(location + App::DatabaseFileName(), QStringLiteral("new key")), kEntries);
    }

    void killedAsAFileIsWrittenWhole_data() {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<int>("write");  // the move's how-manyth file written whole
        // On one file system: the note, then the stored location; on another
        // the record of the copy's work name comes first.
        for (int write = 1; write <= 2; ++write)
            QTest::addRow("write %d", write) << false << write;
        for (int write = 1; write <= 3; ++write)
            QTest::addRow("write %d, other file system", write) << true << write;
    }

    // Killed as any file the move writes whole (the record of its work file,
    // its note, the preferences) has its work name and before that takes the
    // file's, the next start leaves one whole database where the location
    // says and nothing else of the program's: no work file beside the
    // preferences, no note, no record.
    void killedAsAFileIsWrittenWhole() {
        QFETCH(bool, otherFileSystem);
        QFETCH(int, write);
        Start(QString());
        const QString away = Away(otherFileSystem);
        if (away.isEmpty())
            QSKIP("no second file system to move to");
        SupPrefs::PutPref(QStringLiteral("Location"), dataFolder);
        harness->app->DB->Close();
        const int status = InChild([&] {
            int written = 0;
            // Every call of the save hook is counted, whatever its step or path, and the child is
            // killed at the row's write-th call.
            PrivateSaveFile::SetStepHook([&written, write](PrivateSaveFile::Step, const QString&) {
                if (++written == write)
                    ::kill(::getpid(), SIGKILL);
            });
            Database db;
            ConnectOrExit(db, dataFolder + App::DatabaseFileName(), QString());
            QString problem;
            (void)DatabaseMaintenance(db).Move(
                away + App::DatabaseFileName(), [&] { return SupPrefs::PutPref(QStringLiteral("Location"), away); },
                &problem);
        });
        // Had the child ended on its own, the hook would have been called fewer times than the
        // row's number.
        QVERIFY2(WIFSIGNALED(status), "the move wrote fewer files whole");
        // The kill must leave something for the restart to clear up, or the row would test
        // nothing.
        QVERIFY(!LeftoversIn(dataFolder).isEmpty() || !LeftoversIn(away).isEmpty());

        // The database is plain, so the restart needs no login prompt.
        harness->Restart();
        QCOMPARE(driver->messages, QStringList());
        const QString location = harness->app->LocationFolder();
        QVERIFY(location == dataFolder || location == away);
        QCOMPARE(harness->app->DB->DatabaseFile(), location + App::DatabaseFileName());
        ExpectOpenAndWhole();
        const QString other = (location == away ? dataFolder : away) + App::DatabaseFileName();
        QVERIFY2(!QFileInfo::exists(other), qPrintable(other));
        QCOMPARE(LeftoversIn(dataFolder), QStringList());
        QCOMPARE(LeftoversIn(away), QStringList());
    }

    // A note of a move that no longer matches the files (the location
    // changed by hand since, or the file that would stay gone) removes
    // nothing: the database may be the file the note calls the other.
    void journalThatDoesNotMatchRemovesNothing_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("location elsewhere") << "location";
        QTest::newRow("new file gone") << "gone";
        QTest::newRow("new file replaced") << "replaced";
    }

    void journalThatDoesNotMatchRemovesNothing() {
        QFETCH(QString, change);
        Start(QStringLiteral("k"));
        const QString away = Folder(QStringLiteral("away"));
        const QString source = dataFolder + App::DatabaseFileName();
        const QString target = away + App::DatabaseFileName();
        harness->app->DB->Close();
        QVERIFY(QFile::copy(source, target));
        // Of gives no value when the file's identity cannot be read; the note needs both files'
        // identities.
        const std::optional<MoveJournal::FileId> sourceId = MoveJournal::FileId::Of(source);
        const std::optional<MoveJournal::FileId> targetId = MoveJournal::FileId::Of(target);
        QVERIFY(sourceId && targetId);
        QString problem;
        // Writes a note as a move from source to target would, with both identities and both
        // folders.
        QVERIFY(MoveJournal(SupPrefs::MoveJournalName())
                    .Note({source, *sourceId, target, *targetId, dataFolder, away}, &problem));
        // By default Settle is told the location the note names as the target's folder; each row
        // then breaks one part of that match.
        QString location = away;
        if (change == QLatin1String("location"))
            location = Folder(QStringLiteral("third"));
        if (change == QLatin1String("gone"))
            QVERIFY(QFile::remove(target));
        if (change == QLatin1String("replaced")) {
            // Copied beside it and renamed over it, as an editor saves.
            QVERIFY(QFile::copy(source, target + QStringLiteral(".saved")));
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::rename(target + QStringLiteral(".saved"), target));
        }
        // Settle must succeed without removing the source, and it deletes the note itself.
        QVERIFY(MoveJournal::Settle(SupPrefs::MoveJournalName(), location, &problem));
        QCOMPARE(TestDatabase::EntriesIn(source, QStringLiteral("k")), kEntries);
        QVERIFY(!QFileInfo::exists(SupPrefs::MoveJournalName()));
    }

    // A backup killed before or after its copy takes the target's name leaves
    // the earlier backup or the new one whole, and the next backup succeeds.
    void killedBackupKeepsAWholeBackup_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("copy written") << int(DatabaseMaintenance::Step::CopyWritten);
        QTest::newRow("placed") << int(DatabaseMaintenance::Step::Placed);
    }

    void killedBackupKeepsAWholeBackup() {
        QFETCH(int, step);
        Start(QStringLiteral("k"));
        // An earlier backup already at the target name, so a kill during the next backup has a
        // whole copy to keep.
        const QString copy = Folder(QStringLiteral("safe")) + App::DatabaseFileName();
        QVERIFY(QFile::copy(dataFolder + App::DatabaseFileName(), copy));
        const int status = InChild([&] {
            KillAtStep(step);
            Database db;
            ConnectOrExit(db, dataFolder + App::DatabaseFileName(), QStringLiteral("k"));
            int errorCode = 0;
            QString problem;
            (void)DatabaseMaintenance(db).Backup(copy, &errorCode, &problem);
        });
        QVERIFY(WIFSIGNALED(status));
        // Whether the old or the new backup holds the name, it opens with the key and holds every
        // entry.
        QCOMPARE(TestDatabase::EntriesIn(copy, QStringLiteral("k")), kEntries);
        ExpectOpenAndWhole();
        const QString safe = QFileInfo(copy).absolutePath();
        // Only a kill at CopyWritten leaves the work file, which has not yet taken the backup's
        // name.
        QCOMPARE(WorkFilesIn(safe).size(), int(DatabaseMaintenance::Step::CopyWritten) == step ? 1 : 0);
        // The restart removes the leftover work file beside the backup.
        RestartWithKey(QStringLiteral("k"));
        QCOMPARE(WorkFilesIn(safe), QStringList());

        int errorCode = 0;
        QString problem;
        // A new backup over the existing copy then succeeds and leaves no work file.
        QVERIFY2(DatabaseMaintenance(*harness->app->DB).Backup(copy, &errorCode, &problem), qPrintable(problem));
        QCOMPARE(WorkFilesIn(safe), QStringList());
        QCOMPARE(TestDatabase::EntriesIn(copy, QStringLiteral("k")), kEntries);
    }

    // A second copy starting while a backup is being copied leaves the
    // copy's work file alone, and the backup ends as it would have.
    void backupBeingCopiedIsLeftToItsCopy() {
        Start(QStringLiteral("k"));
        const QString safe = Folder(QStringLiteral("safe"));
        const QString copy = safe + App::DatabaseFileName();
        // The child writes to written once its copy is written, then blocks reading go until the
        // parent lets it continue.
        int written[2];
        int go[2];
        QVERIFY(::pipe(written) == 0 && ::pipe(go) == 0);
        const pid_t backup = ::fork();
        if (backup == 0) {
            // A failure on either pipe ends the child with status 3, which the checks below
            // reject.
            DatabaseMaintenance::SetStepHook([&](DatabaseMaintenance::Step step) {
                char c = 'w';
                if (step == DatabaseMaintenance::Step::CopyWritten &&
                    (::write(written[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1))
                    _exit(3);
            });
            Database db;
            ConnectOrExit(db, dataFolder + App::DatabaseFileName(), QStringLiteral("k"));
            int errorCode = 0;
            QString problem;
            // Status 0 only when the backup succeeds.
            _exit(DatabaseMaintenance(db).Backup(copy, &errorCode, &problem) ? 0 : 1);
        }
        bool reaped = false;
        // If a check fails before waitpid, the guard kills and reaps the child so no process
        // outlives the test. In every case it closes the parent's ends of both pipes.
        const auto reap = qScopeGuard([&] {
            if (!reaped) {
                ::kill(backup, SIGKILL);
                ::waitpid(backup, nullptr, 0);
            }
            for (const int fd : {written[0], written[1], go[0], go[1]})
                ::close(fd);
        });
        char c = 0;
        // Blocks until the child reaches CopyWritten, at which point its work file is in safe.
        QCOMPARE(::read(written[0], &c, 1), ssize_t(1));
        QCOMPARE(WorkFilesIn(safe).size(), 1);
        QString problem;
        // Clearing leftovers while the backup is still running must keep that backup's work file:
        // the count stays 1.
        QVERIFY2(WorkFileRecord::RemoveLeftovers(SupPrefs::WorkFileRecordName(), &problem), qPrintable(problem));
        QCOMPARE(WorkFilesIn(safe).size(), 1);
        // Lets the child finish its backup.
        QCOMPARE(::write(go[1], &c, 1), ssize_t(1));
        int status = 0;
        QCOMPARE(::waitpid(backup, &status, 0), backup);
        // Set only after waitpid succeeded, so the guard does not kill a process that was already
        // reaped.
        reaped = true;
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(TestDatabase::EntriesIn(copy, QStringLiteral("k")), kEntries);
        QCOMPARE(WorkFilesIn(safe), QStringList());
    }

    void backupIsAVerifiedCopy_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "";
        QTest::newRow("keyed") << "Backup Key";
    }

    void backupIsAVerifiedCopy() {
        QFETCH(QString, key);
        Start(key);
        const QString safe = Folder(QStringLiteral("safe"));
        chosen = safe;
        PrefsWindow::Instance()->btnBackup->click();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The chooser starts in the user's documents folder when it exists, otherwise in the home
        // folder.
        QCOMPARE(offered, QFileInfo(documents).isDir() ? documents : QDir::homePath());
        QCOMPARE(driver->messages, QStringList{"Database was successfully backed up."});
        const QString copy = safe + App::DatabaseFileName();
        QCOMPARE(Database::LooksLikePlainSQLite(copy), key.isEmpty());
        QCOMPARE(FileMode(copy), 0600u);
        QCOMPARE(TestDatabase::EntriesIn(copy, key), kEntries);
        if (!key.isEmpty())
            QCOMPARE(TestDatabase::EntriesIn(copy, QString()), -1);
        QCOMPARE(WorkFilesIn(safe), QStringList());
        ExpectOpenAndWhole();

        // A second backup asks before it replaces the first.
        driver->QueueAnswer(false);
        // Kept so that a No answer can be shown to leave the first backup byte for byte.
        const QByteArray first = ReadAll(copy);
        // The extra entry makes the replaced backup hold kEntries + 1, proving Yes replaced it.
        harness->AddEntry(harness->AddCategory(QStringLiteral("More")), QStringLiteral("Later"));
        PrefsWindow::Instance()->btnBackup->click();
        QCOMPARE(driver->questions.size(), 1);
        QCOMPARE(ReadAll(copy), first);
        driver->QueueAnswer(true);
        PrefsWindow::Instance()->btnBackup->click();
        QCOMPARE(TestDatabase::EntriesIn(copy, key), kEntries + 1);
    }

    void backupIntoTheDataFolderIsRefused_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("as shown") << "";
        QTest::newRow("without separator") << "chop";
        QTest::newRow("symbolic link") << "link";
    }

    void backupIntoTheDataFolderIsRefused() {
        QFETCH(QString, spelling);
        Start(QString());
        chosen = dataFolder;
        if (spelling == QLatin1String("chop"))
            chosen.chop(1);
        if (spelling == QLatin1String("link")) {
            chosen = harness->home.Path(QStringLiteral("link"));
            QVERIFY(QFile::link(dataFolder, chosen));
        }
        PrefsWindow::Instance()->btnBackup->click();
        // All three spellings of the data folder get the same refusal, and the database stays
        // open.
        QCOMPARE(driver->messages, QStringList{"You must select a different folder."});
        ExpectOpenAndWhole();
    }

    void linkAtTheBackupNameIsRefused() {
        Start(QString());
        const QString safe = Folder(QStringLiteral("safe"));
        const QString elsewhere = Folder(QStringLiteral("elsewhere")) + QStringLiteral("notes.txt");
        QVERIFY(WriteFile(elsewhere, "the user's own file"));
        const QString copy = safe + App::DatabaseFileName();
        // The backup name is a symbolic link to a user file; the backup must refuse rather than
        // write through it.
        QVERIFY(QFile::link(elsewhere, copy));
        chosen = safe;
        PrefsWindow::Instance()->btnBackup->click();
        QCOMPARE(driver->messages.size(), 1);
        QVERIFY(driver->messages[0].startsWith(QStringLiteral("Unable to overwrite the file.")));
        QVERIFY(driver->messages[0].contains(QStringLiteral("is a link to another file")));
        // The link still points where it did, and the user's file is unchanged.
        QCOMPARE(QFileInfo(copy).symLinkTarget(), elsewhere);
        QCOMPARE(ReadAll(elsewhere), QByteArray("the user's own file"));
        ExpectOpenAndWhole();
    }

    void failedBackupSaysSoAndChangesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("folder where the file must go") << "directory target";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("full disk") << "full disk";
    }

    void failedBackupSaysSoAndChangesNothing() {
        QFETCH(QString, fault);
        Start(QStringLiteral("k"));
        const QString safe = Folder(QStringLiteral("safe"));
        const QString copy = safe + App::DatabaseFileName();
        const bool folderThere = fault == QLatin1String("directory target");
        // The directory target row puts a folder with a child x at the backup name; the other rows
        // put an earlier backup file there.
        QVERIFY(folderThere ? QDir().mkpath(copy + QStringLiteral("/x")) : WriteFile(copy, "the earlier backup"));
        std::optional<ReadOnlyFolder> readOnly;
        if (fault == QLatin1String("read-only")) {
            readOnly.emplace(safe);
            QVERIFY(readOnly->Refuses());
        }
        if (fault != QLatin1String("full disk")) {
            // Yes answers the overwrite question, so the fault happens during the write itself.
            driver->QueueAnswer(true);
            chosen = safe;
            PrefsWindow::Instance()->btnBackup->click();
            QCOMPARE(driver->messages.size(), 1);
            if (folderThere)
                QCOMPARE(driver->messages[0], QStringLiteral("Unable to overwrite the file."));
            else
                QVERIFY(driver->messages[0].startsWith(
                    QStringLiteral("An error occurred during backup/copy - error code ")));
        } else {
            const qint64 size = QFileInfo(dataFolder + App::DatabaseFileName()).size();
            const int status = InChild([&] {
                // As in the full disk move, files may grow to a third of the database's size.
                const FileSizeLimit full(rlim_t(size / 3));
                Database db;
                ConnectOrExit(db, dataFolder + App::DatabaseFileName(), QStringLiteral("k"));
                int code = 0;
                QString problem;
                const bool ok = DatabaseMaintenance(db).Backup(copy, &code, &problem);
                // The child succeeds only when Backup fails and reports EFBIG, the error for
                // writing past the file size limit.
                _exit(!ok && code == EFBIG ? 0 : 11);
            });
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            // The failed backup removes its work file.
            QCOMPARE(WorkFilesIn(safe), QStringList());
        }
        // In every row, whatever stood at the backup name before is still there unchanged.
        if (folderThere)
            QVERIFY(QFileInfo(copy + QStringLiteral("/x")).isDir());
        else
            QCOMPARE(ReadAll(copy), QByteArray("the earlier backup"));
        ExpectOpenAndWhole();
    }

    void userFilesAtWorkLikeNamesStay_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("move") << "move" << false;
        QTest::newRow("move, other file system") << "move" << true;
        QTest::newRow("backup") << "backup" << false;
    }

    // Files of the user's beside the target, at names like a work file's
    // (the old fixed work name among them), are neither replaced nor removed.
    void userFilesAtWorkLikeNamesStay() {
        QFETCH(QString, kind);
        QFETCH(bool, otherFileSystem);
        Start(QStringLiteral("k"));
        const QString folder = Away(otherFileSystem);
        if (folder.isEmpty())
            QSKIP("no second file system to move to");
        const QString target = folder + App::DatabaseFileName();
        // Names that share prefixes or suffixes with the program's own work files; the move or
        // backup must leave them alone.
        const QStringList mine{target + QStringLiteral(".new"), target + QStringLiteral(".new-journal"),
                               target + QStringLiteral(".work-"), target + QStringLiteral(".rekey")};
        for (const QString& file : mine)
            QVERIFY(WriteFile(file, "mine"));
        // A folder at a full-looking work name, sixteen zeros after ".work-", must also survive.
        QVERIFY(QDir().mkpath(target + QStringLiteral(".work-0000000000000000")));
        chosen = folder;
        if (kind == QLatin1String("move"))
            PrefsWindow::Instance()->btnBrowse->click();
        else
            PrefsWindow::Instance()->btnBackup->click();
        // A successful move shows no message, while a backup reports its success.
        QCOMPARE(driver->messages,
                 kind == QLatin1String("move") ? QStringList() : QStringList{"Database was successfully backed up."});
        QCOMPARE(TestDatabase::EntriesIn(target, QStringLiteral("k")), kEntries);
        for (const QString& file : mine)
            QCOMPARE(ReadAll(file), QByteArray("mine"));
        QVERIFY(QFileInfo(target + QStringLiteral(".work-0000000000000000")).isDir());
        ExpectOpenAndWhole();
    }

    void unstoredLocationUndoesTheMove_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<QString>("reason");
        // The move's journal goes beside the preferences too: there it stops before the first step.
        QTest::newRow("read-only preferences folder") << "read-only" << false << "cannot be noted";
        QTest::newRow("preferences file not a file, other file system") << "folder" << true << "cannot be stored";
    }

    // When the new location cannot be stored, the database stays where it
    // was, connected, and nothing of it is left in the chosen folder.
    void unstoredLocationUndoesTheMove() {
        QFETCH(QString, fault);
        QFETCH(bool, otherFileSystem);
        QFETCH(QString, reason);
        Start(QStringLiteral("k"));
        const QString away = Away(otherFileSystem);
        if (away.isEmpty())
            QSKIP("no second file system to move to");
        const QString prefsFile = harness->home.PrefsFile();
        std::optional<ReadOnlyFolder> readOnly;
        // A read-only preferences folder stops the move before the note can be written. The other
        // row puts a folder at the preferences file's name, so only storing the location fails.
        if (fault == QLatin1String("read-only")) {
            readOnly.emplace(dataFolder);
            QVERIFY(readOnly->Refuses());
        } else {
            QVERIFY(QFile::remove(prefsFile));
            QVERIFY(QDir().mkpath(prefsFile));
        }
        Browse(away);
        // Write access is restored before the checks, so cleanup can remove the folder later.
        readOnly.reset();
        QCOMPARE(driver->messages.size(), 1);
        QCOMPARE(driver->messages[0].section(u'\n', 0, 0), QStringLiteral("Unable to move the password database."));
        QVERIFY2(driver->messages[0].contains(reason), qPrintable(driver->messages[0]));
        ExpectNotMoved();
        // The chosen folder must be left completely empty, hidden entries included.
        QCOMPARE(QDir(away).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A folder where another running copy keeps its database is not moved into.
    void folderOfAnotherRunningCopyIsRefused() {
        Start(QString());
        const QString away = Folder(QStringLiteral("away"));
        DatabaseLock other;
        // A lock taken on the target's name stands for a second running copy using that folder.
        QCOMPARE(other.Take(away + App::DatabaseFileName()), DatabaseLock::Result::Taken);
        Browse(away);
        QCOMPARE(driver->messages.size(), 1);
        QVERIFY(driver->messages[0].startsWith(QStringLiteral("Unable to move the password database.")));
        QCOMPARE(Location(), dataFolder);
        // The refused move writes nothing at the target's name.
        QVERIFY(!QFileInfo::exists(away + App::DatabaseFileName()));
        ExpectOpenAndWhole();
    }

    void defragment() {
        Start(QStringLiteral("k"));
        PrefsWindow::Instance()->btnVacuum->click();
        QCOMPARE(driver->messages, QStringList{"Defragmentation complete."});
        ExpectOpenAndWhole();

        // Inside an unfinished change the engine refuses, and the user is told.
        QVERIFY(harness->app->DB->SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {1}));
        PrefsWindow::Instance()->btnVacuum->click();
        QCOMPARE(driver->messages.size(), 2);
        // The second message is the engine's refusal, shown with the prefix "Database error: ".
        QVERIFY(driver->messages[1].startsWith(QStringLiteral("Database error: ")));
        // Rolling back ends the open change and undoes the delete, so every entry is back.
        QVERIFY(harness->app->DB->Rollback());
        ExpectOpenAndWhole();
    }
};

QTEST_MAIN(TestMove)
#include "tst_move.moc"
