/*
 * Tests how the program starts and quits, each inside a fresh TestHome. They cover the defaults
 * written to the preferences file, making the plain database, and the checks run on an existing
 * file at the database's name: symbolic links, permissions, foreign, old-layout, damaged or
 * table-less files, and size limits that make writes fail. They also cover database error
 * messages, clearing the clipboard on quit, reopen requests and the channel a second start uses to
 * reach the first. ModalDriver records the messages that would otherwise block, so each test can
 * count them and check their wording. The helpers in the anonymous namespace build a database from
 * SQL statements, read back its table statements and hash a file, so a test can prove a file was
 * left byte for byte.
 */
#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/InstanceChannel.h"
#include "security/LogInWindow.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/ModalDriver.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>

namespace {

// Opens the file with its own Database and returns each table's CREATE statement in rowid order. A
// failed connection yields the one string "cannot connect", so a QCOMPARE against an expected
// schema fails with a readable value instead of an empty list.
QStringList SchemaStatements(const QString& path) {
    Database db;
    db.SetDatabaseFile(path);
    if (!db.Connect())
        return {"cannot connect"};
    QStringList statements;
    auto rs = db.SQLSelect("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    // Stops on a null record set as well as at the end. Field indexes start at 1 here, since the
    // one selected column is read as field 1.
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        statements << rs->IdxField(1).StringValue();
    return statements;
}

// A database file holding what the statements make (nothing: a zero-byte file).
bool MakeFile(const QString& path, const QStringList& statements) {
    // Owner-only, as the program keeps its files: others' read access is a
    // start's business of its own.
    if (!QDir().mkpath(QFileInfo(path).path()) || !WriteFile(path, {}) ||
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // The empty owner-only file now exists; each statement runs in turn, and the first one to fail
    // returns false, leaving whatever was already written.
    Database db;
    db.SetDatabaseFile(path);
    if (!db.Connect())
        return false;
    for (const QString& statement : statements) {
        if (!db.SQLExecute(statement))
            return false;
    }
    // The result is the commit's, so a test's QVERIFY also fails when the writes cannot be
    // committed.
    return db.Commit();
}

// Hashes the whole contents; tests compare it before and after a start to show nothing was
// written.
QByteArray Sha256(const QString& path) { return QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256); }

}  // namespace

// Each private slot is a test run by QTEST_MAIN, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function: that test's main window is deleted and the
    // Desktop recorder is set to null before the next test begins.
    void cleanup() {
        delete MainWindow::Instance();
        Desktop::SetRecorder(nullptr);
    }

    // An empty home: the start must write every default and create a new database with the three
    // tables, owner-only.
    void firstStartWritesDefaultsAndCreatesThePlainDatabase() {
        TestHome home;
        App* app = home.StartApp();

        const QStringList prefs = ReadLines(home.PrefsFile());
        // QCOMPARE on the whole list checks order as well as values; Location points at the
        // preferences folder itself.
        const QStringList expected{"Location=" + home.PrefsFolder(),
                                   "PrintWhat=0",
                                   "Whole=False",
                                   "Case=False",
                                   "Letters=True",
                                   "RevealSecureCode=True",
                                   "ConfirmDelete=True",
                                   "ClearAfterQuit=False",
                                   "Master=True",
                                   "DoubleClickEdit=True",
                                   "CloseAutoComplete=True",
                                   "CopyPass=True",
                                   "CatWidth=160",
                                   "PermDelete=False",
                                   "AutoColour=#FFFFFF"};
        QCOMPARE(prefs, expected);

        QVERIFY(!app->IsQuitting());
        QCOMPARE(app->DB->DatabaseFile(), home.DatabasePath());
        QVERIFY(Database::LooksLikePlainSQLite(home.DatabasePath()));
        // Deleted has the same columns as Passwords, in the same order.
        QCOMPARE(SchemaStatements(home.DatabasePath()),
                 (QStringList{"CREATE TABLE Categories (Category varchar, ID integer NOT NULL PRIMARY KEY)",
                              "CREATE TABLE Passwords (Description varchar, FieldName varchar, FieldValue varchar, "
                              "FieldMask varchar, File varchar, Notes varchar, Cmd varchar, SecureCode varchar, "
                              "ID integer NOT NULL PRIMARY KEY, CategoryID integer)",
                              "CREATE TABLE Deleted (Description varchar, FieldName varchar, FieldValue varchar, "
                              "FieldMask varchar, File varchar, Notes varchar, Cmd varchar, SecureCode varchar, "
                              "ID integer NOT NULL PRIMARY KEY, CategoryID integer)"}));
        // 0600 is read and write for the owner only; 0700 on the folder also lets only the owner
        // list and enter it.
        QCOMPARE(FileMode(home.DatabasePath()), 0600u);
        QCOMPARE(FileMode(home.PrefsFolder()), 0700u);

        MainWindow* window = MainWindow::Instance();
        QVERIFY(window->isVisible());
        QCOMPARE(window->CategoryListBox->ListCount(), 0);
        QCOMPARE(window->PasswordListBox->ListCount(), 0);
        // WasClosed stays false because the window was never closed with its close box.
        QVERIFY(!app->WasClosed);
    }

    // A first start killed half-way through its defaults (or an older
    // version's file) is completed by the next start; what is there stays.
    void everyStartWritesTheMissingDefaults() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        // A value differing from the default and a line without '=' are planted; both must survive
        // the start untouched.
        QVERIFY(WriteLines(home.PrefsFile(), {"Location=" + home.PrefsFolder(), "PrintWhat=1", "note without equals"}));
        App* app = home.StartApp();
        QVERIFY(!app->IsQuitting());
        const QStringList prefs = ReadLines(home.PrefsFile());
        // The three planted lines keep their places at the top, so the missing defaults are added
        // after them.
        QCOMPARE(prefs.mid(0, 3),
                 (QStringList{"Location=" + home.PrefsFolder(), "PrintWhat=1", "note without equals"}));
        for (const char* key :
             {"Whole", "Case", "Letters", "RevealSecureCode", "ConfirmDelete", "ClearAfterQuit", "Master",
              "DoubleClickEdit", "CloseAutoComplete", "CopyPass", "CatWidth", "PermDelete", "AutoColour"})
            QVERIFY2(!SupPrefs::GetPref(key).isEmpty(), key);
        QVERIFY(SupPrefs::PrefIsTrue("Master"));
        // PrintWhat keeps the planted 1 rather than the default 0.
        QCOMPARE(SupPrefs::GetPref("PrintWhat"), QString("1"));
    }

    // Four ways a link at the database name can lead nowhere usable.
    void danglingLinkAtTheDatabaseName_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing target") << "missing";
        QTest::newRow("missing folder of the target") << "unmounted";
        QTest::newRow("link to itself") << "loop";
        QTest::newRow("two links in a ring") << "ring";
    }

    // A database on a drive not mounted yet: the start names the link and
    // quits, and neither the link nor anything behind it is made or changed.
    void danglingLinkAtTheDatabaseName() {
        QFETCH(QString, kind);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        const QString path = home.DatabasePath();
        // The drive folder is made only for the "missing" row, so "unmounted" lacks even the
        // folder the target would go in.
        QString target = home.Path("drive/Brindlecove Passwords.db");
        if (kind == "missing")
            QVERIFY(QDir().mkpath(home.Path("drive")));
        // The link points at its own name.
        if (kind == "loop")
            target = path;
        if (kind == "ring") {
            // Two links point at each other: the database name leads to "other", and "other" leads
            // back to the database name.
            target = home.Path("other");
            QVERIFY(QFile::link(path, target));
        }
        QVERIFY(QFile::link(target, path));
        // Snapshots of both folders, hidden and system entries included, so any file the start
        // makes would show up in the comparison.
        const QStringList before = QDir(home.Path("")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        const QStringList prefsBefore =
            QDir(home.PrefsFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        // No preferences file exists yet; the start may write one, so it is dropped from the later
        // listing before comparing.
        QVERIFY(!prefsBefore.contains(QFileInfo(home.PrefsFile()).fileName()));

        ModalDriver driver;
        App* app = home.StartApp();
        // Exactly one message, naming the link's path and calling it a symbolic link.
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.first().contains(path), qPrintable(driver.messages.first()));
        QVERIFY(driver.messages.first().contains("symbolic link"));
        QVERIFY(app->IsQuitting());
        QVERIFY(!MainWindow::Instance()->isVisible());
        QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        // QFileInfo::exists follows the link, so false means it is still dangling.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(home.Path("")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before);
        QStringList prefsAfter = QDir(home.PrefsFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        prefsAfter.removeAll(QFileInfo(home.PrefsFile()).fileName());
        QCOMPARE(prefsAfter, prefsBefore);
        // Only for the first two rows is the target a plain path that must still be absent; in the
        // loop and ring rows the target is a link itself.
        if (kind != "loop" && kind != "ring")
            QVERIFY(!QFileInfo::exists(target) && !QFileInfo(target).isSymLink());

        // Making the database through the link is refused the same way.
        Database db;
        db.SetDatabaseFile(path);
        // Refused even with a setup callback that reports success.
        QVERIFY(!db.MakeDatabaseFile([](Database&) { return true; }));
        QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(QDir(home.Path("")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before);
    }

    // Two ways to deny access: the file itself has no permissions, or its folder has none, so it
    // cannot be reached.
    void linkToAFileTheUserMayNotRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("file without read permission") << "file";
        QTest::newRow("folder without search permission") << "folder";
    }

    // The file behind the link is there, only not for this user: the start
    // says so with the path, and changes nothing.
    void linkToAFileTheUserMayNotRead() {
        QFETCH(QString, kind);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        const QString drive = home.Path("drive");
        const QString target = drive + "/Brindlecove Passwords.db";
        // A real database at the target, hashed before the start so any write would show.
        QVERIFY(MakeFile(target, {"CREATE TABLE t (x)"}));
        const QByteArray before = Sha256(target);
        QVERIFY(QFile::link(target, home.DatabasePath()));
        {
            // Also as the superuser, who may otherwise read past any mode.
            ReadOnlyFolder limits(drive);
            // An empty permission set removes every mode bit from whichever object the row names.
            QVERIFY(QFile::setPermissions(kind == "file" ? target : drive, {}));
            ModalDriver driver;
            App* app = home.StartApp();
            QCOMPARE(driver.messages.size(), 1);
            const QString& message = driver.messages.first();
            // The message must give the reason and both paths: the link at the database name and
            // the file it leads to.
            QVERIFY2(message.contains("permission denied") && message.contains(home.DatabasePath()) &&
                         message.contains(target),
                     qPrintable(message));
            QVERIFY(app->IsQuitting());
            QVERIFY(!MainWindow::Instance()->isVisible());
        }
        // The link still points at the same file, and the file's hash is unchanged.
        QCOMPARE(QFileInfo(home.DatabasePath()).symLinkTarget(), target);
        QCOMPARE(Sha256(target), before);
    }

    // A link that leads to a file (or to where a new one may go) is followed,
    // and stays a link.
    void databaseBehindALinkIsMadeWhereItLeads() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        QVERIFY(QDir().mkpath(home.Path("drive")));
        const QString target = home.Path("drive/passwords.db");
        // A zero-byte target counts as a place where a new database may be made.
        QVERIFY(WriteFile(target, {}));  // nothing in it yet: made whole where it is
        QVERIFY(QFile::link(target, home.DatabasePath()));
        App* app = home.StartApp();
        QVERIFY(!app->IsQuitting());
        QVERIFY(QFileInfo(home.DatabasePath()).isSymLink());
        // The three tables were made in the target file, reached through the link.
        QCOMPARE(SchemaStatements(target).size(), 3);
    }

    // The same repair is checked for a plain file, a file with a master password and a file
    // reached through a link.
    void databaseOthersCanReadIsMadeOwnerOnly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("link");
        QTest::newRow("plain") << "" << false;
        QTest::newRow("with a master password") << "k" << false;
        QTest::newRow("behind a symbolic link") << "" << true;
    }

    // A database copied in as others may read it is the user's alone once the
    // program has opened it; the user hears of it once, by the file's name,
    // and the next start says nothing. Behind a link the file it leads to
    // changes, and the link stays.
    void databaseOthersCanReadIsMadeOwnerOnly() {
        QFETCH(QString, key);
        QFETCH(bool, link);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        // With a link, the real file is copied.db and the database name is only the link to it.
        const QString file = link ? home.Path("copied.db") : home.DatabasePath();
        {
            // The scope closes the TestDatabase before the permissions are changed.
            TestDatabase made(file, key);
            made.AddEntry(made.AddCategory("Bank"), "Current account");
        }
        // Gives mode 0644: the owner reads and writes, group and others may read.
        QVERIFY(QFile::setPermissions(
            file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        if (link)
            QVERIFY(QFile::link(file, home.DatabasePath()));
        // Two starts: the first must warn once and repair the mode, the second must say nothing.
        for (int start = 0; start < 2; ++start) {
            ModalDriver driver;
            if (!key.isEmpty())
                driver.QueueHandler([&key](QWidget* modal) {
                    auto* prompt = qobject_cast<LogInWindow*>(modal);
                    QVERIFY(prompt);
                    prompt->edPassword->setText(key);
                    prompt->btnOk->click();
                });
            App* app = home.StartApp();
            QVERIFY(!app->IsQuitting());
            // The message names the database path the user configured (the link), not the file
            // behind it.
            QCOMPARE(driver.messages,
                     start == 0 ? QStringList{"Other users of this computer could read the database " +
                                              home.DatabasePath() + ". It can now be read and written by you alone."}
                                : QStringList());
            // The mode of the real file is checked, not the link's.
            QCOMPARE(FileMode(file), 0600u);
            QCOMPARE(QFileInfo(home.DatabasePath()).isSymLink(), link);
            QCOMPARE(MainWindow::Instance()->PasswordListBox->ListCount(), 1);
            // The window and the app are torn down so the second pass starts from nothing.
            delete MainWindow::Instance();
            home.DestroyApp();
        }
    }

    // A file that cannot be made the user's alone (here another user's) is
    // named, left as it is, and the program goes on with it.
    void databaseThatStaysReadableIsTold() {
        // Changing a file's owner needs the superuser, so other users skip this test.
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs the superuser");
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        {
            TestDatabase made(home.DatabasePath(), QString());
            made.AddCategory("Bank");
        }
        const QByteArray native = QFile::encodeName(home.DatabasePath());
        QCOMPARE(::chmod(native.constData(), 0644), 0);
        // The file now belongs to another user and group, still 0644.
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        ModalDriver driver;
        App* app = home.StartApp();
        QVERIFY(!app->IsQuitting());
        // The database stays open and the program goes on after the one message.
        QVERIFY(app->DB->IsConnected());
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages[0].startsWith("Other users of this computer can read the database " +
                                               home.DatabasePath() + ", and it could not be made yours alone"),
                 qPrintable(driver.messages[0]));
        // The mode was left as it was.
        QCOMPARE(FileMode(home.DatabasePath()), 0644u);
        QCOMPARE(MainWindow::Instance()->CategoryListBox->ListCount(), 1);
    }

    // A Location that is missing, or that names a file rather than a folder.
    void locationFallsBackToTheDefaultFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a file") << "file";
    }

    void locationFallsBackToTheDefaultFolder() {
        QFETCH(QString, kind);
        TestHome home;
        // The trailing slash is part of the stored value, and the later comparisons check it
        // exactly.
        const QString elsewhere = home.Path("elsewhere/");
        if (kind == "file")
            QVERIFY(WriteFile(home.Path("elsewhere"), "not a folder"));
        SupPrefs::PutPref("Location", elsewhere);
        App* app = home.MakeApp();
        // The app uses the preferences folder in place of an unusable Location.
        QCOMPARE(app->LocationFolder(), home.PrefsFolder());
        QCOMPARE(SupPrefs::GetPref("Location"), elsewhere);  // kept for a later start

        // LocationFolder is worked out on each call: once the folder exists, the stored Location
        // is used.
        if (kind == "missing") {
            QVERIFY(QDir().mkpath(elsewhere));
            QCOMPARE(app->LocationFolder(), elsewhere);
        }
    }

    // Plain text, and a file with an SQLite header line and NUL followed by filler up to 4096
    // bytes.
    void nonDatabaseFileGivesOneErrorAndQuitsWithoutTouchingIt_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("these are my notes, not a database\n");
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(4096 - header.size(), '\x5a'));
        QTest::newRow("damaged plain database") << header;
    }

    // Either file must give a single database error, quit, and keep its exact bytes.
    void nonDatabaseFileGivesOneErrorAndQuitsWithoutTouchingIt() {
        QFETCH(QByteArray, content);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        QVERIFY(WriteFile(home.DatabasePath(), content));
        ModalDriver driver;
        App* app = home.StartApp();

        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.first().startsWith("Database error: "), qPrintable(driver.messages.first()));
        // The message is shown in the notify box window.
        QCOMPARE(driver.messageKinds.first(), QString("NotifyBoxWindow"));
        QVERIFY(app->IsQuitting());
        QVERIFY(!MainWindow::Instance()->isVisible());
        QCOMPARE(ReadAll(home.DatabasePath()), content);
    }

    // The converter window is offered; closing it without converting quits
    // and leaves the file as it was.
    void olderLayoutIsNotOpenedAndLeftUntouched() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        {
            // An older layout: a Passwords table with a USERNAME column and no Categories table.
            Database old;
            old.SetDatabaseFile(home.DatabasePath());
            QVERIFY(old.CreateDatabaseFile());
            QVERIFY(old.SQLExecute("create table Passwords (Description varchar, USERNAME varchar, ID integer)"));
            old.Close();
        }
        const QByteArray before = ReadAll(home.DatabasePath());
        ModalDriver driver;
        QString offered;
        // Records the class of the first modal to open, then closes it without converting.
        driver.QueueHandler([&offered](QWidget* modal) {
            offered = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        App* app = home.StartApp();
        QCOMPARE(offered, QStringLiteral("ConvertOldDBWindow"));
        // Closing the converter brings up no other message.
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(app->IsQuitting());
        QVERIFY(!MainWindow::Instance()->isVisible());
        QCOMPARE(ReadAll(home.DatabasePath()), before);
    }

    // A file without a single table holds nothing to keep: it is made whole.
    void fileWithoutTablesIsMadeWhole_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("zero-byte file") << QStringList();
        QTest::newRow("settings but no tables") << QStringList{"PRAGMA user_version = 5"};
    }

    void fileWithoutTablesIsMadeWhole() {
        QFETCH(QStringList, statements);
        TestHome home;
        // MakeFile already makes the file owner-only, so the mode check below shows it stayed that
        // way.
        QVERIFY(MakeFile(home.DatabasePath(), statements));
        ModalDriver driver;
        App* app = home.StartApp();
        QCOMPARE(driver.messages, QStringList());
        QVERIFY(!app->IsQuitting());
        // After the start the file inspects as the current layout.
        QCOMPARE(Schema(*app->DB).Inspect(), std::optional(Schema::Kind::Current));
        QCOMPARE(FileMode(home.DatabasePath()), 0600u);
        QVERIFY(MainWindow::Instance()->isVisible());
    }

    // Whether the index write at start has room to succeed.
    void programFileOpensAndGetsItsIndex_data() {
        QTest::addColumn<bool>("roomToGrow");
        QTest::newRow("index added") << true;
        QTest::newRow("no room for the index") << false;
    }

    // The index is the one write at start; when it fails, the program says so
    // and stops rather than go on with a file it could not finish.
    void programFileOpensAndGetsItsIndex() {
        QFETCH(bool, roomToGrow);
        TestHome home;
        // The current tables with one category, but without the index.
        QVERIFY(MakeFile(home.DatabasePath(), {Schema::CategoriesTable(), Schema::PasswordsTable(),
                                               "INSERT INTO Categories (Category) VALUES ('Web')"}));
        const QByteArray before = Sha256(home.DatabasePath());
        ModalDriver driver;
        // The app is made without starting, and Event_Open is driven directly so that the size
        // limit wraps only that call.
        App* app = home.MakeApp();
        MainWindow::Instance();
        if (roomToGrow) {
            app->Event_Open();
        } else {
            // A limit equal to the file's current size: any growth, such as adding the index,
            // fails.
            const FileSizeLimit full(rlim_t(QFileInfo(home.DatabasePath()).size()));
            app->Event_Open();
        }
        QCOMPARE(app->IsQuitting(), !roomToGrow);
        QCOMPARE(MainWindow::Instance()->isVisible(), roomToGrow);
        if (!roomToGrow) {
            QCOMPARE(driver.messages.size(), 1);
            QVERIFY2(driver.messages.first().startsWith("Database error: "), qPrintable(driver.messages.first()));
            // The failed index write left the file byte for byte as before.
            QCOMPARE(Sha256(home.DatabasePath()), before);
            return;
        }
        QVERIFY(driver.messages.isEmpty());
        QCOMPARE(MainWindow::Instance()->CategoryListBox->ListCount(), 1);
        // The index PasswordsByCategory now exists in the catalogue.
        auto rs = app->DB->SQLSelect("SELECT count(*) FROM sqlite_master WHERE name = 'PasswordsByCategory'");
        QCOMPARE(rs->IdxField(1).IntegerValue(), qint64(1));
    }

    // Nothing, not even an index, is written to a database of another program.
    void foreignFileIsNamedAndLeftByteForByte_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("other tables") << QStringList{"create table Photos (Name varchar, Data blob)",
                                                     "INSERT INTO Photos VALUES ('cat', x'00ff')"};
        QTest::newRow("Passwords with just a CategoryID")
            << QStringList{"create table Passwords (CategoryID integer, Secret varchar)",
                           "INSERT INTO Passwords VALUES (1, 'hunter2')"};
    }

    void foreignFileIsNamedAndLeftByteForByte() {
        QFETCH(QStringList, statements);
        TestHome home;
        QVERIFY(MakeFile(home.DatabasePath(), statements));
        const QByteArray before = Sha256(home.DatabasePath());
        ModalDriver driver;
        App* app = home.StartApp();
        // Exactly one notify-box message naming the file; the hash below shows nothing was
        // written.
        QCOMPARE(driver.messages, QStringList{SupMisc::QStr(home.DatabasePath()) +
                                              " is not a Brindlecove Passwords database. It was left unchanged."});
        QCOMPARE(driver.messageKinds, QStringList{"NotifyBoxWindow"});
        QVERIFY(app->IsQuitting());
        QVERIFY(!MainWindow::Instance()->isVisible());
        QCOMPARE(Sha256(home.DatabasePath()), before);
    }

    // A new database that cannot be made whole is reported, and no part of it stays.
    void failedCreationQuitsAndLeavesNoFile_data() {
        QTest::addColumn<rlim_t>("limit");
        QTest::addColumn<QString>("message");
        QTest::newRow("no room for the file") << rlim_t(0) << "There was an error when creating the database.";
        QTest::newRow("no room for the tables") << rlim_t(4096) << "Database error: ";
    }

    void failedCreationQuitsAndLeavesNoFile() {
        QFETCH(rlim_t, limit);
        QFETCH(QString, message);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        // Location is set to the preferences folder, so the new database is made there.
        SupPrefs::PutPref("Location", home.PrefsFolder());
        ModalDriver driver;
        App* app = home.MakeApp();
        MainWindow::Instance();
        {
            // The limit is lifted when the scope ends, before the checks below write anything.
            const FileSizeLimit full(limit);
            app->Event_Open();
        }
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.first().startsWith(message), qPrintable(driver.messages.first()));
        QVERIFY(app->IsQuitting());
        QVERIFY(!MainWindow::Instance()->isVisible());
        // No file whose name starts with the database's name remains, so SQLite's side files count
        // too.
        QCOMPARE(QDir(home.PrefsFolder()).entryList({"Brindlecove Passwords.db*"}, QDir::AllEntries), QStringList());
    }

    void databaseErrorMessagesAndLateRollback() {
        TestHome home;
        App* app = home.StartApp();
        Database* db = app->DB.get();
        // One row is written, and then a failing statement leaves an error on the connection.
        QVERIFY(db->SQLExecute("INSERT INTO Categories (Category) VALUES (?)", {"Banking"}));
        QVERIFY(!db->SQLExecute("INSERT INTO NoSuchTable VALUES (1)"));

        ModalDriver driver;
        int rowsWhileShown = -1;
        // Runs while the message is shown, counting the rows at that moment.
        driver.OnMessage = [&](const QString&) {
            auto rs = db->SQLSelect("SELECT count(*) FROM Categories");
            rowsWhileShown = rs ? rs->IdxField(1).StringValue().toInt() : -1;
        };
        // With true, the error is shown and then rolled back: the row is still counted during the
        // message (1) and gone afterwards (0).
        app->DisplayDatabaseError(true);
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(driver.messages.first().startsWith("Database error: 1\n"));
        QVERIFY(driver.messages.first().contains("NoSuchTable"));
        QCOMPARE(rowsWhileShown, 1);  // still there while the message shows
        auto rs = db->SQLSelect("SELECT count(*) FROM Categories");
        QCOMPARE(rs->IdxField(1).StringValue(), QString("0"));
        // A rollback that works does not quit the program.
        QVERIFY(!app->IsQuitting());

        // A rollback that fails is shown too, and nothing more is written.
        driver.OnMessage = nullptr;
        QVERIFY(!db->SQLExecute("INSERT INTO NoSuchTable VALUES (1)"));
        // Closing the connection makes the rollback after this second error fail.
        db->Close();
        app->DisplayDatabaseError(true);
        // Three messages in all: the first error, the second error and the failed rollback; the
        // last makes the program quit.
        QCOMPARE(driver.messages.size(), 3);
        QVERIFY(driver.messages.last().startsWith("Database error: 21\n"));
        QVERIFY(app->IsQuitting());
    }

    void wrongKeyMessage() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        {
            Database locked;
            locked.SetDatabaseFile(home.Path("locked.db"));
            // The database is made with a key, and the app's Database below gets none, so Connect
            // fails.
            locked.SetEncryptionKey(u"right");
            QVERIFY(locked.CreateDatabaseFile());
            QVERIFY(locked.SQLExecute("create table T (a)"));
        }
        App* app = home.MakeApp();
        app->DB = std::make_unique<Database>();
        app->DB->SetDatabaseFile(home.Path("locked.db"));
        QVERIFY(!app->DB->Connect());
        ModalDriver driver;
        // With false, the failed connect is reported as the one wrong-password message, with no
        // error code.
        app->DisplayDatabaseError(false);
        QCOMPARE(driver.messages, QStringList{"You entered an incorrect password."});
    }

    // Only "True" empties the clipboard; "False" and an empty value leave it.
    void quitEmptiesTheClipboardOnlyWhenAsked_data() {
        QTest::addColumn<QString>("clearAfterQuit");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("missing") << "" << false;
    }

    void quitEmptiesTheClipboardOnlyWhenAsked() {
        QFETCH(QString, clearAfterQuit);
        QFETCH(bool, emptied);
        TestHome home;
        App* app = home.StartApp();
        // Set after the start, so the value read when quitting is this one.
        SupPrefs::PutPref("ClearAfterQuit", clearAfterQuit);
        Desktop::SetClipboardText("copied secret");
        app->Quit();
        QVERIFY(app->IsQuitting());
        QVERIFY(!app->DB->IsConnected());
        QCOMPARE(Desktop::ClipboardText().isEmpty(), emptied);
        // The main window saved its place on the way out.
        QVERIFY(!SupPrefs::GetPref("prefW").isEmpty());
        // With the empty database of a first start, the saved category index is -1.
        QCOMPARE(SupPrefs::GetPref("CIdx"), QString("-1"));
    }

    void reopenRequests() {
        TestHome home;
        App* app = home.StartApp();
        MainWindow* window = MainWindow::Instance();
        // With Master off, a reopen can show the window without asking for a password.
        SupPrefs::PutPref("Master", "False");

        window->close();  // the close box only hides
        QVERIFY(!window->isVisible());
        QVERIFY(app->WasClosed);
        QVERIFY(MainWindow::Exists());

        // While logging in, a reopen is refused and the window stays hidden.
        app->LoggingIn = true;
        QVERIFY(!app->Event_HandleAppleEvent("aevt", "rapp"));
        QVERIFY(!window->isVisible());
        app->LoggingIn = false;
        // A reopen is refused during autocomplete too, and an event with a different second code
        // is refused.
        app->AutoComplete = true;
        QVERIFY(!app->Event_HandleAppleEvent("aevt", "rapp"));
        app->AutoComplete = false;
        QVERIFY(!app->Event_HandleAppleEvent("aevt", "odoc"));

        // The same pair in capitals is accepted, so the match ignores letter case; the window is
        // shown again.
        QVERIFY(app->Event_HandleAppleEvent("AEVT", "RAPP"));
        QVERIFY(window->isVisible());
        QVERIFY(app->WasClosed);  // shown without a password: the flag stays
    }

    void quitEndsNestedModalLoops() {
        TestHome home;
        App* app = home.StartApp();
        ModalDriver driver;
        // A question asked from inside a message: quitting from the question
        // must end both loops, and nothing may open afterwards.
        driver.QueueHandler([&](QWidget*) { app->Quit(); });
        QDialog outer;
        outer.setProperty("modalDriverHandled", true);  // the driver answers only the inner one
        bool innerReturned = false;
        // Runs once the outer loop is going: opens the inner dialog, then tries to show an error
        // after it returns.
        QTimer::singleShot(0, &outer, [&] {
            QDialog inner;
            inner.exec();
            innerReturned = true;
            Globals::ErrorMsg("must not show after quitting");
        });
        outer.exec();
        QVERIFY(app->IsQuitting());
        QVERIFY(innerReturned);
        QVERIFY(!outer.isVisible());
        // The error after quitting was never shown, and after quitting a question is answered no
        // without being asked.
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(!Globals::AskUser("still there?"));
    }

    void secondStartAsksTheFirstToReopen() {
        // The process id keeps the channel name apart from other test runs on the same machine.
        const QString name = "brindlecove-test-" + QString::number(QCoreApplication::applicationPid());
        InstanceChannel running(name);
        QVERIFY(running.Listen());
        QSignalSpy reopened(&running, &InstanceChannel::ReopenRequested);

        // The second start waits for the answer, so it runs in a thread of its own here.
        std::atomic<bool> answered = false;  // read here once the thread has ended
        std::unique_ptr<QThread> second(
            QThread::create([&answered, name] { answered = InstanceChannel(name).SendReopen(); }));
        second->start();
        // QTRY_VERIFY keeps this thread's event loop running, which the listener needs in order to
        // read and answer.
        QTRY_VERIFY(second->isFinished());
        QVERIFY(answered);
        QTRY_COMPARE(reopened.size(), 1);

        QLocalSocket slow;  // the request in two pieces still counts
        slow.connectToServer(name);
        QVERIFY(slow.waitForConnected(1000));
        slow.write("re");
        slow.flush();
        // The pause lets the listener read the first piece on its own before the rest arrives.
        QTest::qWait(50);
        slow.write("open\n");
        slow.flush();
        QVERIFY(reopened.wait(2000));
        QCOMPARE(reopened.size(), 2);

        QLocalSocket stranger;
        stranger.connectToServer(name);
        QVERIFY(stranger.waitForConnected(1000));
        // An unknown request must not raise the signal; waiting 300 ms shows that none came.
        stranger.write("delete everything\n");
        stranger.flush();
        QVERIFY(!reopened.wait(300));
        QCOMPARE(reopened.size(), 2);

        // With no listener under that name, SendReopen gives up after its 200 ms wait and returns
        // false.
        QVERIFY(!InstanceChannel("brindlecove-test-nobody").SendReopen(200));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
