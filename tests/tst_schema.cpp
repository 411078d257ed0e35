/*
 * Checks Schema and Database against real SQLite files, each test in a fresh temporary folder
 * whose test.db path init sets but does not create. Inspect sorts a file into Empty, Current,
 * OlderLayout or Foreign by the tables it holds, and must leave the file's bytes unchanged. Create
 * makes three tables and an index in a fixed order, or fails part way so that a rollback leaves
 * none of them. MakeDatabaseFile builds a new database through a caller's fill function and, if
 * any step fails, leaves no file in the folder. The two helpers list sqlite_master entries and the
 * folder's contents so that these outcomes can be compared as plain string lists.
 */
#include "data/Schema.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "support/FileMode.h"
#include "support/FileText.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// The program's own create statements. They are run as given to build files that should read as
// Current, and edited with replace() for the near-miss cases.
const QString kOwnCategories = Schema::CategoriesTable();
const QString kOwnPasswords = Schema::PasswordsTable();
const QString kOwnDeleted = Schema::DeletedTable();

// Gives "type name" for each sqlite_master row in rowid order, so creation order counts. IdxField
// counts from 1: field 1 is type and field 2 is name. A null record set gives an empty list.
QStringList SchemaEntries(Database& db) {
    QStringList entries;
    auto rs = db.SQLSelect("SELECT type, name FROM sqlite_master ORDER BY rowid");
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        entries << rs->IdxField(1).StringValue() + ' ' + rs->IdxField(2).StringValue();
    return entries;
}

// Hidden entries are included so that a leftover work or journal file cannot go unnoticed.
QStringList DirectoryEntries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath("test.db");
    }

    // What a file holds decides whether the program may use, make or leave it.
    void inspectTellsFilesApart_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("kind");
        // Kinds are carried through the data table as int and compared as int.
        const int empty = int(Schema::Kind::Empty);
        const int current = int(Schema::Kind::Current);
        const int older = int(Schema::Kind::OlderLayout);
        const int foreign = int(Schema::Kind::Foreign);
        QTest::newRow("zero-byte file") << QStringList() << empty;
        QTest::newRow("settings but no tables") << QStringList{"PRAGMA user_version = 3"} << empty;
        QTest::newRow("the program's tables")
            << QStringList{kOwnCategories, kOwnPasswords, kOwnDeleted, Schema::CategoryIndex()} << current;
        QTest::newRow("trash table not made yet") << QStringList{kOwnCategories, kOwnPasswords} << current;
        // Table names match whatever their letter case.
        QTest::newRow("names in other letter case")
            << QStringList{"create table categories (category varchar, id integer primary key)",
                           QString(kOwnPasswords).replace("Passwords", "PASSWORDS")}
            << current;
        QTest::newRow("an extra table beside them")
            << QStringList{kOwnCategories, kOwnPasswords, "create table Notes (x)"} << current;
        QTest::newRow("older layout")
            << QStringList{kOwnCategories, "create table Passwords (Description varchar, username varchar, ID integer)"}
            << older;
        QTest::newRow("other tables only") << QStringList{"create table Photos (Name varchar, Data blob)"} << foreign;
        QTest::newRow("only a view") << QStringList{"create view Answer as select 42"} << foreign;
        QTest::newRow("Passwords with just a CategoryID")
            << QStringList{"create table Passwords (CategoryID integer, Secret varchar)"} << foreign;
        QTest::newRow("Passwords without Categories") << QStringList{kOwnPasswords} << foreign;
        QTest::newRow("Categories without Passwords") << QStringList{kOwnCategories} << foreign;
        // An existing Deleted table must match as well: a different shape makes the whole file
        // Foreign.
        QTest::newRow("a trash table of another shape")
            << QStringList{kOwnCategories, kOwnPasswords, "create table Deleted (Name varchar)"} << foreign;
    }

    void inspectTellsFilesApart() {
        QFETCH(QStringList, statements);
        QFETCH(int, kind);
        // Writing empty content makes a zero-byte file. The maker lives in its own scope so it is
        // destroyed before the bytes are read.
        QVERIFY(WriteFile(path, {}));
        {
            Database maker;
            maker.SetDatabaseFile(path);
            QVERIFY(maker.Connect());
            for (const QString& statement : statements)
                QVERIFY2(maker.SQLExecute(statement), qPrintable(maker.ErrorMessage()));
        }
        // The bytes are snapshot here so the final comparison proves that Inspect wrote nothing.
        const QByteArray before = ReadAll(path);

        Database db;
        db.SetDatabaseFile(path);
        QVERIFY(db.Connect());
        const std::optional<Schema::Kind> found = Schema(db).Inspect();
        // An empty optional means Inspect itself failed. The database's error message is then
        // shown.
        QVERIFY2(found, qPrintable(db.ErrorMessage()));
        QCOMPARE(int(*found), kind);
        db.Close();
        QCOMPARE(ReadAll(path), before);  // looking writes nothing
    }

    void createMakesAllTablesAndTheIndexOrNothing() {
        Database db;
        db.SetDatabaseFile(path);
        QVERIFY(db.CreateDatabaseFile());
        QVERIFY(Schema(db).Create());
        QCOMPARE(SchemaEntries(db),
                 (QStringList{"table Categories", "table Passwords", "table Deleted", "index PasswordsByCategory"}));
        QCOMPARE(Schema(db).Inspect(), std::optional(Schema::Kind::Current));

        // A step that fails leaves nothing of the others once rolled back.
        Database clash;
        clash.SetDatabaseFile(dir->filePath("clash.db"));
        QVERIFY(clash.CreateDatabaseFile());
        QVERIFY(clash.SQLExecute("create table Deleted (x)"));
        QVERIFY(!Schema(clash).Create());
        QVERIFY(clash.ErrorMessage().contains("Deleted"));
        QVERIFY(clash.Rollback());
        QCOMPARE(SchemaEntries(clash), QStringList{"table Deleted"});
    }

    // Calling CreateDeletedTable on a database that already has the table succeeds and keeps both
    // its rows and its definition. The definition stays kOwnDeleted with its keyword in capitals.
    // On a closed database the call fails and sets Error.
    void deletedTableIsMadeOnlyWhenMissing() {
        Database db;
        db.SetDatabaseFile(path);
        QVERIFY(db.CreateDatabaseFile());
        QVERIFY(db.SQLExecute(kOwnCategories));
        QVERIFY(db.SQLExecute(kOwnPasswords));
        QVERIFY(Schema(db).CreateDeletedTable());
        QVERIFY(db.SQLExecute("INSERT INTO Deleted (Description) VALUES (?)", {"kept"}));
        // Committed, so the row is kept independently of the second call.
        QVERIFY(db.Commit());
        QVERIFY(Schema(db).CreateDeletedTable());
        auto rs = db.SQLSelect("SELECT sql FROM sqlite_master WHERE name = 'Deleted'");
        QVERIFY(rs && !rs->IsEOF());
        QCOMPARE(rs->IdxField(1).StringValue(), QString(kOwnDeleted).replace("create table", "CREATE TABLE"));
        QCOMPARE(db.SQLSelect("SELECT count(*) FROM Deleted")->IdxField(1).IntegerValue(), qint64(1));

        db.Close();
        QVERIFY(!Schema(db).CreateDeletedTable());
        QVERIFY(db.Error());
    }

    // A new database appears whole or not at all, and never leaves its work file.
    void makeDatabaseFile_data() {
        // An empty key must give a plain SQLite file; "secret" must give one that does not look
        // plain.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("fillWorks");
        QTest::newRow("plain") << QString() << true;
        QTest::newRow("keyed") << QString("secret") << true;
        QTest::newRow("filling fails") << QString() << false;
    }

    void makeDatabaseFile() {
        QFETCH(QString, key);
        QFETCH(bool, fillWorks);
        Database db;
        db.SetDatabaseFile(path);
        db.SetEncryptionKey(key);
        // Starts at Connect, so the later comparison with Fill shows that MakeDatabaseFile
        // reported the failing step.
        Database::MakeStep failed = Database::MakeStep::Connect;
        const bool made = db.MakeDatabaseFile(
            [&](Database& fresh) {
                if (!Schema(fresh).Create())
                    return false;
                // Half a fill that fails must not reach the real file.
                return fresh.SQLExecute("INSERT INTO Categories (Category) VALUES (?)", {"Web"}) &&
                       (fillWorks || fresh.SQLExecute("INSERT INTO NoSuchTable VALUES (1)"));
            },
            &failed);
        QCOMPARE(made, fillWorks);
        if (!fillWorks) {
            QCOMPARE(failed, Database::MakeStep::Fill);
            QVERIFY(db.ErrorMessage().contains("NoSuchTable"));
            // The folder is empty: neither test.db nor a work file is left behind.
            QCOMPARE(DirectoryEntries(dir->path()), QStringList());
            return;
        }
        QVERIFY(db.IsConnected());
        // Only test.db remains, so no work file is left.
        QCOMPARE(DirectoryEntries(dir->path()), QStringList{"test.db"});
        // The new file is readable and writable by its owner only.
        QCOMPARE(FileMode(path), 0600u);
        QCOMPARE(Database::LooksLikePlainSQLite(path), key.isEmpty());
        QCOMPARE(Schema(db).Inspect(), std::optional(Schema::Kind::Current));
        QCOMPARE(db.SQLSelect("SELECT count(*) FROM Categories")->IdxField(1).IntegerValue(), qint64(1));
    }

    // The new database is made in a work file of its own: files of other
    // names beside it, an earlier version's work names among them, are the
    // user's and stay as they are.
    void makeDatabaseFileReplacesAnEmptyFileAndLeavesOtherFiles() {
        // test.db exists but is empty, and the two ".new" files beside it belong to the user.
        // After the call they must keep their names and their bytes.
        QVERIFY(WriteFile(path, {}));
        QVERIFY(WriteFile(path + ".new", "the user's copy"));
        QVERIFY(WriteFile(path + ".new-journal", "the user's journal"));
        Database db;
        db.SetDatabaseFile(path);
        QVERIFY(db.Connect());
        QVERIFY2(db.MakeDatabaseFile([](Database& fresh) { return Schema(fresh).Create(); }),
                 qPrintable(db.ErrorMessage()));
        QCOMPARE(Schema(db).Inspect(), std::optional(Schema::Kind::Current));
        QCOMPARE(DirectoryEntries(dir->path()), (QStringList{"test.db", "test.db.new", "test.db.new-journal"}));
        QCOMPARE(ReadAll(path + ".new"), QByteArray("the user's copy"));
        QCOMPARE(ReadAll(path + ".new-journal"), QByteArray("the user's journal"));
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
