/*
 * Drives the Database wrapper over SQLCipher through connect errors, bound statements, implicit
 * transactions, editable record sets, row callbacks and key changes. init() gives each test
 * function a fresh temporary directory. makeDatabase fills it with a committed database: one
 * category, N entries and user_version 7. A separate read-only SQLite connection (rawQuery) shows
 * what is really on disk, apart from the connection under test. fileHash proves that a failed call
 * left the file byte for byte as it was. snapshot turns a table into text rows, so whole tables
 * can be compared before and after.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sqlcipher/sqlite3.h>

#include "data/Schema.h"
#include "database/Database.h"
#include "support/FileSizeLimit.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A connection of its own, beside the one under test, to see what really is on disk.
struct RawResult {
    // SQLITE_OK, or the code of the first step that failed; value stays -1 until a row is read.
    int code = SQLITE_OK;
    qint64 value = -1;
};

// Opens the file read-only, keys it only when a key is given, prepares the statement and steps
// once, reading column 0 of the first row. SQLITE_ROW is reported as SQLITE_OK; a query with no
// rows leaves SQLITE_DONE. With SQLCipher, a wrong or missing key shows up at prepare or step as
// SQLITE_NOTADB, which several tests compare against.
RawResult rawQuery(const QString& path, const QByteArray& key, const char* sql) {
    RawResult result;
    sqlite3* handle = nullptr;
    result.code = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    if (result.code == SQLITE_OK && !key.isEmpty())
        result.code = sqlite3_key(handle, key.constData(), int(key.size()));
    sqlite3_stmt* statement = nullptr;
    if (result.code == SQLITE_OK)
        result.code = sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
    if (result.code == SQLITE_OK) {
        result.code = sqlite3_step(statement);
        if (result.code == SQLITE_ROW) {
            result.value = sqlite3_column_int64(statement, 0);
            result.code = SQLITE_OK;
        }
    }
    // Both calls run on every path; SQLite treats a null statement or handle here as a harmless
    // no-op.
    sqlite3_finalize(statement);
    sqlite3_close_v2(handle);
    return result;
}

// Any failure, including a wrong key, gives -1, so a count check fails rather than reading 0.
qint64 rawPasswordCount(const QString& path, const QByteArray& key = {}) {
    const RawResult result = rawQuery(path, key, "SELECT count(*) FROM Passwords");
    return result.code == SQLITE_OK ? result.value : -1;
}

QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SHA-256 of the whole file. An empty result means the file could not be opened.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Qt reports the current user's bits alongside the owner's. The expected mask has read and write
// for the owner only, and nothing for group or others.
QFileDevice::Permissions ownerReadWrite() {
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QVERIFY in a void helper returns from the helper only; the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every row of a table as text, for before/after comparisons.
QStringList snapshot(Database& db, const QString& table) {
    QStringList rows;
    // rowid order makes two snapshots of the same table comparable line by line.
    auto rs = db.SQLSelect(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
    if (!rs)
        return {QStringLiteral("<select failed>")};
    for (; !rs->IsEOF(); rs->MoveNext()) {
        QStringList cells;
        // Fields are numbered from 1 in this API. NULL is shown as "<null>" so it differs from
        // empty text.
        for (int i = 1; i <= rs->FieldCount(); ++i)
            cells << (rs->IdxField(i).IsNull() ? QStringLiteral("<null>") : rs->IdxField(i).StringValue());
        // Cells are joined with '|', so tests can split a row and replace given columns (see
        // updateWritesOnlyChangedFieldsOfOneRow).
        rows << cells.join(u'|');
    }
    return rows;
}

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void init();

    void createsPrivateFileAndReconnects();
    void createWithKeyEncryptsFromTheStart();
    void createOnExistingFileKeepsIt();
    void connectToMissingFileCreatesNothing();
    void connectErrors_data();
    void connectErrors();
    void connectSetsLargeCache();
    void readerSharesTheKeyAndSeesOnlyWhatIsCommitted_data();
    void readerSharesTheKeyAndSeesOnlyWhatIsCommitted();
    void errorStateFollowsLastCall();

    void valuesAreBoundVerbatim();
    void rejectsWrongParameterCountAndSecondStatements();
    void insertRecordKeepsColumnOrderAndLastRowID();

    void writeOpensTransactionThatRollbackUndoes();
    void commitKeepsWritesAndBeginIsNoOpInsideTransaction();
    void closeRollsBackUncommitted();
    void ddlRunsWithoutTransaction();

    void recordSetNavigationAndFields();
    void updateWritesOnlyChangedFieldsOfOneRow();
    void updateUndoneByRollback();
    void movingOnDiscardsUnsavedChanges();
    void updateFallsBackToRowid();
    void updateRefusals();
    void recordSetOutlivingDatabase();
    void selectEachHandsOnRowsAsStored();
    void selectEachReportsFailures();

    void fieldSchemaListsColumns();

    void encryptRekeyDecryptKeepData();
    void keySetBeforeEncryptStillEncryptsPlainFile();
    void decryptOfPlainDatabaseIsNoOp();
    void encryptRefusals();
    void encryptFailsWhenNoWorkFileCanBeMade();
    void encryptFailsHalfWayOnFullDisk_data();
    void encryptFailsHalfWayOnFullDisk();
    void encryptLeavesOtherFilesBesideIt();
    void encryptThroughSymlinkKeepsLink();

private:
    QString path(const QString& name = QStringLiteral("test.db")) const { return dir_->filePath(name); }
    void makeDatabase(Database& db, const QString& key = {}, int entries = 3);

    // Replaced before each test function, which destroys the previous directory together with
    // every file left in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestDatabase::init() {
    // QTest calls init before each test function and each data row, so no test sees another's
    // files.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestDatabase::makeDatabase(Database& db, const QString& key, int entries) {
    db.SetDatabaseFile(path());
    db.SetEncryptionKey(key);
    QVERIFY(db.CreateDatabaseFile());
    // The category inserted next gets ID 1, which every entry's CategoryID refers to.
    QVERIFY(Schema(db).Create());
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Categories (Category) VALUES (?)"), {QStringLiteral("Web")}));
    for (int i = 1; i <= entries; ++i) {
        QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Passwords (Description, FieldValue, Notes, CategoryID) "
                                             "VALUES (?, ?, ?, 1)"),
                              {QStringLiteral("Entry %1").arg(i), QStringLiteral("value %1").arg(i),
                               QString(200, QChar(u'a' + i % 26))}));
    }
    // A header value that key-changing tests read back through rawQuery to show it survived.
    QVERIFY(db.SQLExecute(QStringLiteral("PRAGMA user_version = 7")));
    // Committed, so other connections and rawQuery see the rows.
    QVERIFY(db.Commit());
}

void TestDatabase::createsPrivateFileAndReconnects() {
    Database db;
    makeDatabase(db);
    // Masking with 0x7777 keeps the read, write and execute bits of all four of Qt's permission
    // classes. Only owner read and write may be set.
    QCOMPARE(QFileInfo(path()).permissions() & 0x7777, ownerReadWrite());
    QVERIFY(Database::LooksLikePlainSQLite(path()));
    QVERIFY(!Database::LooksLikePlainSQLite(path("missing.db")));
    db.Close();
    QVERIFY(!db.IsConnected());

    // Connect reopens the same file with the stored key, after Close.
    QVERIFY(db.Connect());
    QVERIFY(db.IsConnected());
    QVERIFY(!db.Error());
    QCOMPARE(snapshot(db, "Passwords").size(), 3);
}

void TestDatabase::createWithKeyEncryptsFromTheStart() {
    // Even with no table yet the file is an encrypted database, not an empty file.
    Database db;
    db.SetDatabaseFile(path());
    // The non-ASCII password makes sure its UTF-8 bytes are the key, as the raw connection keyed
    // with toUtf8() confirms below.
    db.SetEncryptionKey(QStringLiteral("pässword"));
    QVERIFY(db.CreateDatabaseFile());
    db.Close();
    QVERIFY(QFileInfo(path()).size() > 0);
    QVERIFY(!Database::LooksLikePlainSQLite(path()));
    QCOMPARE(rawQuery(path(), {}, "SELECT count(*) FROM sqlite_master").code, SQLITE_NOTADB);
    QCOMPARE(rawQuery(path(), QStringLiteral("pässword").toUtf8(), "SELECT count(*) FROM sqlite_master").code,
             SQLITE_OK);

    // With the key cleared, the encrypted file must be reported as WrongKeyError.
    db.SetEncryptionKey({});
    QVERIFY(!db.Connect());
    QCOMPARE(db.ErrorCode(), Database::WrongKeyError);
}

void TestDatabase::createOnExistingFileKeepsIt() {
    Database db;
    makeDatabase(db);
    db.Close();
    // On an existing file, CreateDatabaseFile connects and keeps its rows rather than truncating
    // it.
    QVERIFY(db.CreateDatabaseFile());
    QCOMPARE(snapshot(db, "Passwords").size(), 3);
}

void TestDatabase::connectToMissingFileCreatesNothing() {
    Database db;
    db.SetDatabaseFile(path("missing.db"));
    QVERIFY(!db.Connect());
    QVERIFY(db.Error());
    QCOMPARE(db.ErrorCode(), Database::CannotOpenError);
    QVERIFY(!db.IsConnected());
    // A failed Connect leaves the directory empty: no database and no journal.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestDatabase::connectErrors_data() {
    QTest::addColumn<QByteArray>("content");  // "plain", "encrypted" or raw file bytes
    QTest::addColumn<QString>("key");
    // An SQLite result code: 26 is SQLITE_NOTADB and 11 is SQLITE_CORRUPT. -1 skips the exact
    // check.
    QTest::addColumn<int>("code");

    // The 16 bytes include the terminating zero, giving the full header string of a plain SQLite
    // file, followed by filler up to 1024 bytes.
    QByteArray plainHeaderThenJunk("SQLite format 3", 16);
    plainHeaderThenJunk += QByteArray(1024 - 16, '\x5a');
    // 4096 bytes with no SQLite header, each computed from its index, so the file is the same on
    // every run. Its size is a whole number of pages.
    QByteArray randomPages(4096, '\0');
    for (int i = 0; i < randomPages.size(); ++i)
        randomPages[i] = char((i * 7919 + 13) % 251);

    QTest::newRow("encrypted, no key") << QByteArray("encrypted") << QString() << 26;
    QTest::newRow("encrypted, wrong key") << QByteArray("encrypted") << QStringLiteral("wrong") << 26;
    // Keys are compared exactly, case included.
    QTest::newRow("encrypted, key differing in case") << QByteArray("encrypted") << QStringLiteral("SECRET") << 26;
    QTest::newRow("plain, with a key") << QByteArray("plain") << QStringLiteral("secret") << 11;
    QTest::newRow("short text file") << QByteArray("hello") << QString() << 11;
    QTest::newRow("short text file, with a key") << QByteArray("hello") << QStringLiteral("secret") << 11;
    QTest::newRow("plain header, junk pages") << plainHeaderThenJunk << QString() << -1;  // any code but 26
    QTest::newRow("random bytes, page multiple") << randomPages << QString() << 26;
}

void TestDatabase::connectErrors() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(int, code);

    // These two values are markers that make a real database. maker is destroyed with its scope,
    // so its connection is closed before db opens the file.
    if (content == "plain" || content == "encrypted") {
        Database maker;
        makeDatabase(maker, content == "encrypted" ? QStringLiteral("secret") : QString());
    } else {
        writeFile(path(), content);
    }
    // Compared at the end: a failed Connect must not write to the file.
    const QByteArray before = fileHash(path());

    Database db;
    db.SetDatabaseFile(path());
    db.SetEncryptionKey(key);
    QVERIFY(!db.Connect());
    QVERIFY(!db.IsConnected());
    QVERIFY(db.Error());
    QVERIFY(!db.ErrorMessage().isEmpty());
    if (code >= 0)
        QCOMPARE(db.ErrorCode(), code);
    // A wrong-key failure carries SQLite's own text for SQLITE_NOTADB. Every other row must report
    // some other code, so a damaged or plain file is never taken for a wrong key.
    if (code == Database::WrongKeyError)
        QCOMPARE(db.ErrorMessage(), QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)));
    else
        QVERIFY(db.ErrorCode() != Database::WrongKeyError);
    QCOMPARE(fileHash(path()), before);
}

void TestDatabase::connectSetsLargeCache() {
    Database db;
    makeDatabase(db, QStringLiteral("secret"));
    QVERIFY(db.Connect());
    auto rs = db.SQLSelect(QStringLiteral("PRAGMA cache_size"));
    QVERIFY(rs);
    // SQLite reads a negative cache_size as KiB: -65536 is 64 MiB.
    QCOMPARE(rs->IdxField(1).IntegerValue(), -65536);
}

void TestDatabase::readerSharesTheKeyAndSeesOnlyWhatIsCommitted_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<bool>("derived");  // readers take the key the connection derived
    // A password in the form of the engine's raw key is taken as that key,
    // so the derivation cannot open the file and the password itself does.
    const QString rawForm = QStringLiteral("x'") + QString(64, u'7') + u'\'';
    QTest::newRow("plain") << QString() << true << false;
    QTest::newRow("encrypted, made here") << QStringLiteral("secret") << false << false;
    QTest::newRow("encrypted, connected") << QStringLiteral("secret") << true << true;
    // Sixty-four hex digits inside x'…' is SQLCipher's raw-key form, so the password is used as a
    // 32-byte key without derivation.
    QTest::newRow("encrypted, password in a raw key's form") << rawForm << true << false;
}

void TestDatabase::readerSharesTheKeyAndSeesOnlyWhatIsCommitted() {
    QFETCH(QString, key);
    QFETCH(bool, reconnect);
    QFETCH(bool, derived);
    Database db;
    // With no file set and no connection there is nothing to read, so no reader is made.
    QVERIFY(!db.OpenReader());
    makeDatabase(db, key);
    if (reconnect) {
        db.Close();
        QVERIFY(db.Connect());
    }
    const auto count = [](Database& connection) {
        auto rs = connection.SQLSelect(QStringLiteral("SELECT count(*) FROM Passwords"));
        return rs && !rs->IsEOF() ? rs->IdxField(1).IntegerValue() : -1;
    };
    // The write opens a transaction without any BEGIN, as InTransaction confirms.
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Passwords (Description, CategoryID) VALUES ('new', 1)")));
    QVERIFY(db.InTransaction());

    std::unique_ptr<Database> reader = db.OpenReader();
    QVERIFY(reader);
    // The reader is a separate connection: it sees the 3 committed rows, not the uncommitted
    // fourth, until Commit.
    QCOMPARE(count(*reader), 3);
    QVERIFY(db.Commit());
    QVERIFY(!db.InTransaction());
    QCOMPARE(count(*reader), 4);
    // The reader refuses writes.
    QVERIFY(!reader->SQLExecute(QStringLiteral("DELETE FROM Passwords")));
    reader.reset();
    // Dropping the reader leaves the main connection as it was.
    QCOMPARE(count(db), 4);

    // Another database, of the same password, written over the file in its
    // place: a key derived from the old file's salt does not open it.
    Database other;
    other.SetDatabaseFile(path(QStringLiteral("other.db")));
    other.SetEncryptionKey(key);
    QVERIFY(other.CreateDatabaseFile());
    other.Close();
    if (derived) {
        QFile original(path());
        QVERIFY(original.open(QIODevice::ReadWrite));
        QFile replacement(path(QStringLiteral("other.db")));
        QVERIFY(replacement.open(QIODevice::ReadOnly));
        // ReadWrite does not truncate, so the other database's bytes overwrite the start of the
        // same file, header and salt included.
        QVERIFY(original.write(replacement.readAll()) > 0);
        original.close();
        QVERIFY(!db.OpenReader());
    }
    // Nor is one put at the file's name.
    QVERIFY(QFile::remove(path()));
    QVERIFY(QFile::rename(path(QStringLiteral("other.db")), path()));
    // For every row, the plain one included, a reader must refuse the different file now at the
    // path.
    QVERIFY(!db.OpenReader());
}

void TestDatabase::errorStateFollowsLastCall() {
    Database db;
    makeDatabase(db);
    QVERIFY(!db.SQLSelect(QStringLiteral("SELECT * FROM NoSuchTable")));
    QVERIFY(db.Error());
    // 1 is SQLITE_ERROR, and the message names the unknown table.
    QCOMPARE(db.ErrorCode(), 1);
    QVERIFY(db.ErrorMessage().contains(QLatin1String("NoSuchTable")));

    // Setting properties reads no database and leaves the error alone.
    db.SetEncryptionKey({});
    // Setting the key after a failure keeps Error() as it was.
    QVERIFY(db.Error());

    QVERIFY(db.SQLSelect(QStringLiteral("SELECT * FROM Passwords")));
    // A successful call clears the code and the message.
    QVERIFY(!db.Error());
    QCOMPARE(db.ErrorCode(), 0);
    QVERIFY(db.ErrorMessage().isEmpty());

    db.Close();
    // After Close, statements fail and set the error.
    QVERIFY(!db.SQLExecute(QStringLiteral("DELETE FROM Passwords")));
    QVERIFY(db.Error());
}

void TestDatabase::valuesAreBoundVerbatim() {
    Database db;
    makeDatabase(db);
    // Text shaped like SQL: as a bound value, it is stored and matched as data and never parsed.
    const QString hostile = QStringLiteral("x'); DROP TABLE Passwords; --");
    const QString unicode = QStringLiteral("Zürich ✓ \"quoted\" 'single'\n2nd line");
    QVERIFY(db.SQLExecute(QStringLiteral("CREATE TABLE Mixed (t varchar, n integer, d real, b blob, z varchar)")));
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Mixed VALUES (?, ?, ?, ?, ?)"),
                          {hostile, qint64(1) << 40, 2.5, QByteArray("\0\1\2", 3), QVariant()}));
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Mixed (t, z) VALUES (?, ?)"), {unicode, QString()}));
    QVERIFY(db.Commit());

    auto rs = db.SQLSelect(QStringLiteral("SELECT t, n, d, b, z FROM Mixed WHERE t = ?"), {hostile});
    QVERIFY(rs);
    QCOMPARE(rs->RowCount(), 1);
    QCOMPARE(rs->Field("t").StringValue(), hostile);
    QCOMPARE(rs->Field("n").IntegerValue(), qint64(1) << 40);
    QCOMPARE(rs->Field("d").Value().toDouble(), 2.5);
    QCOMPARE(rs->Field("b").Value().toByteArray(), QByteArray("\0\1\2", 3));
    QVERIFY(rs->Field("z").IsNull());
    QCOMPARE(rs->Field("z").StringValue(), QString());

    rs = db.SQLSelect(QStringLiteral("SELECT t, z FROM Mixed WHERE t = ?"), {unicode});
    QVERIFY(rs && !rs->IsEOF());
    QCOMPARE(rs->Field("t").StringValue(), unicode);
    QVERIFY(!rs->Field("z").IsNull());  // an empty text is no NULL

    // An ID given as text finds the integer key, as the old quoted-ID statements did.
    rs = db.SQLSelect(QStringLiteral("SELECT Description FROM Passwords WHERE ID = ?"), {QStringLiteral("2")});
    QVERIFY(rs && !rs->IsEOF());
    QCOMPARE(rs->Field("Description").StringValue(), QStringLiteral("Entry 2"));
    // The SQL-shaped text dropped nothing: the 3 rows are still there.
    QCOMPARE(snapshot(db, "Passwords").size(), 3);
}

void TestDatabase::rejectsWrongParameterCountAndSecondStatements() {
    Database db;
    makeDatabase(db);
    QVERIFY(!db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?")));
    // One placeholder with no values gives SQLITE_RANGE. Too many values also fail, at 750.
    QCOMPARE(db.ErrorCode(), SQLITE_RANGE);
    QVERIFY(!db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {1, 2}));
    QVERIFY(db.Error());

    // Text with a second statement is refused as a whole, so even the DELETE before it does not
    // run, as the unchanged count at 756 shows.
    QVERIFY(!db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = 1; DROP TABLE Passwords")));
    QVERIFY(db.Error());
    QVERIFY(!db.SQLSelect(QStringLiteral("SELECT 1; DELETE FROM Passwords")));
    QCOMPARE(snapshot(db, "Passwords").size(), 3);

    // A trailing semicolon or comment is no second statement.
    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = 1;  -- done\n")));
    QCOMPARE(snapshot(db, "Passwords").size(), 2);
}

void TestDatabase::insertRecordKeepsColumnOrderAndLastRowID() {
    Database db;
    makeDatabase(db);
    DatabaseRecord record;
    record.SetColumn("Description", "New one");
    record.SetColumn("CategoryID", "1");
    // Column names match without regard to case. The later value replaces the first but keeps its
    // spelling and position, so there are 2 columns and "Description" comes first.
    record.SetColumn("description", "Renamed");  // replaces, keeps its place
    QCOMPARE(record.ColumnCount(), 2);
    QCOMPARE(record.ColumnName(0), QStringLiteral("Description"));
    QVERIFY(db.InsertRecord("Passwords", record));
    // After 3 entries, the new row's ID is 4.
    QCOMPARE(db.LastRowID(), 4);

    auto rs =
        db.SQLSelect(QStringLiteral("SELECT Description, CategoryID, typeof(CategoryID) FROM Passwords WHERE ID = ?"),
                     {db.LastRowID()});
    QVERIFY(rs && !rs->IsEOF());
    QCOMPARE(rs->IdxField(1).StringValue(), QStringLiteral("Renamed"));
    QCOMPARE(rs->IdxField(2).IntegerValue(), 1);
    // The value "1", given as text, is stored as an integer through the column's affinity.
    QCOMPARE(rs->IdxField(3).StringValue(), QStringLiteral("integer"));

    QVERIFY(!db.InsertRecord("NoSuchTable", record));
    QCOMPARE(db.ErrorCode(), 1);
    // A record with no columns inserts one row of default values.
    QVERIFY(db.InsertRecord("Categories", DatabaseRecord()));  // all defaults
}

void TestDatabase::writeOpensTransactionThatRollbackUndoes() {
    Database db;
    makeDatabase(db);
    const QStringList before = snapshot(db, "Passwords");

    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {1}));
    DatabaseRecord record;
    record.SetColumn("Description", "Added");
    QVERIFY(db.InsertRecord("Passwords", record));
    QVERIFY(db.SQLExecute(QStringLiteral("UPDATE Passwords SET Notes = ? WHERE ID = ?"), {"changed", 2}));
    // Delete, insert, update and replace all join the one implicit transaction that the Rollback
    // below undoes.
    QVERIFY(db.SQLExecute(QStringLiteral("REPLACE INTO Categories (Category, ID) VALUES (?, ?)"), {"Mail", 1}));
    // Uncommitted: another connection still sees the old rows.
    QCOMPARE(rawPasswordCount(path()), 3);

    QVERIFY(db.Rollback());
    QCOMPARE(snapshot(db, "Passwords"), before);
    QCOMPARE(snapshot(db, "Categories"), QStringList{QStringLiteral("Web|1")});
    // Rollback with nothing open succeeds and sets no error.
    QVERIFY(db.Rollback());  // nothing open: nothing to do
    QVERIFY(!db.Error());
}

void TestDatabase::commitKeepsWritesAndBeginIsNoOpInsideTransaction() {
    Database db;
    makeDatabase(db);
    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {1}));
    // Inside an open transaction, BEGIN is skipped rather than failing, whatever its case or
    // leading spaces.
    QVERIFY(db.SQLExecute(QStringLiteral("  begin transaction")));
    QVERIFY(db.SQLExecute(QStringLiteral("BEGIN")));
    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {2}));
    QVERIFY(db.Commit());
    // Both deletes are committed together: 3 - 2 = 1 row on disk.
    QCOMPARE(rawPasswordCount(path()), 1);
    QVERIFY(db.Commit());  // nothing open: nothing to do
    QVERIFY(!db.Error());

    // An explicit BEGIN with nothing open starts a transaction as usual.
    QVERIFY(db.SQLExecute(QStringLiteral("begin transaction")));
    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords")));
    QVERIFY(db.Rollback());
    QCOMPARE(snapshot(db, "Passwords").size(), 1);
}

void TestDatabase::closeRollsBackUncommitted() {
    {
        Database db;
        makeDatabase(db);
        QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords")));
        // Close rolls back the open transaction and sets no error, so all 3 rows come back.
        db.Close();
        QVERIFY(!db.Error());
        QVERIFY(db.Connect());
        QCOMPARE(snapshot(db, "Passwords").size(), 3);
        QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = 3")));
    }  // destroyed with the transaction open
    QCOMPARE(rawPasswordCount(path()), 3);
    // No rollback journal is left behind for a later open to replay.
    QVERIFY(!QFileInfo::exists(path() + "-journal"));
}

void TestDatabase::ddlRunsWithoutTransaction() {
    Database db;
    makeDatabase(db);
    // Table creation is on disk at once: the raw connection sees it without a Commit.
    QVERIFY(
        db.SQLExecute(QStringLiteral("create table Scratch (Description varchar, ID integer NOT NULL PRIMARY KEY)")));
    QCOMPARE(rawQuery(path(), {}, "SELECT count(*) FROM Scratch").code, SQLITE_OK);
    QVERIFY(db.SQLExecute(QStringLiteral("DROP TABLE Scratch")));
    QCOMPARE(rawQuery(path(), {}, "SELECT count(*) FROM Scratch").code, SQLITE_ERROR);
    // SQLite will not VACUUM inside a transaction, so success here shows that none was left open.
    QVERIFY(db.SQLExecute(QStringLiteral("VACUUM")));
}

void TestDatabase::recordSetNavigationAndFields() {
    Database db;
    makeDatabase(db);
    auto rs = db.SQLSelect(QStringLiteral("SELECT ID, Description, File FROM Passwords ORDER BY ID"));
    QVERIFY(rs);
    QCOMPARE(rs->RowCount(), 3);
    QCOMPARE(rs->FieldCount(), 3);
    // Column names are numbered from 1, and a number past the end gives an empty name.
    QCOMPARE(rs->ColumnName(2), QStringLiteral("Description"));
    QCOMPARE(rs->ColumnName(4), QString());

    QStringList seen;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        // Field looks names up without regard to case, and the name and the index reach the same
        // value.
        QCOMPARE(rs->Field("description").StringValue(), rs->IdxField(2).StringValue());
        QVERIFY(rs->Field("File").IsNull());
        seen << rs->Field("ID").StringValue();
    }
    QCOMPARE(seen, (QStringList{"1", "2", "3"}));
    // MoveNext at the end stays at the end, and Field then gives an invalid value.
    rs->MoveNext();  // past the end stays there
    QVERIFY(rs->IsEOF());
    QVERIFY(!rs->Field("ID").IsValid());

    rs = db.SQLSelect(QStringLiteral("SELECT * FROM Passwords WHERE ID = ?"), {99});
    QVERIFY(rs);
    QVERIFY(rs->IsEOF());
    // An empty result is at EOF at once, with 0 rows.
    QCOMPARE(rs->RowCount(), 0);

    rs = db.SQLSelect(QStringLiteral("SELECT Description FROM Passwords"));
    QVERIFY(!rs->Field("NoSuchColumn").IsValid());
    QCOMPARE(rs->Field("NoSuchColumn").StringValue(), QString());
    // Index 0 is out of range because fields are numbered from 1.
    QVERIFY(!rs->IdxField(0).IsValid());
    rs->Close();
    QVERIFY(rs->IsEOF());
}

void TestDatabase::updateWritesOnlyChangedFieldsOfOneRow() {
    Database db;
    makeDatabase(db);
    QStringList expected = snapshot(db, "Passwords");

    // The key given as text, '2', still finds the integer ID.
    auto rs = db.SQLSelect(QStringLiteral("SELECT * FROM Passwords WHERE ID = '2'"));
    QVERIFY(rs && !rs->IsEOF());
    // Meanwhile someone else changes another column of the same row.
    QVERIFY(db.SQLExecute(QStringLiteral("UPDATE Passwords SET Notes = ? WHERE ID = 2"), {"fresh notes"}));

    QVERIFY(rs->Edit());
    rs->Field("Description").SetStringValue("Edited 'quote'");
    // An empty string is a change too, written as empty text.
    rs->Field("FieldValue").SetStringValue(QString());
    QCOMPARE(rs->Field("Description").StringValue(), QStringLiteral("Edited 'quote'"));
    QVERIFY(rs->Update());
    QVERIFY(!db.Error());
    QVERIFY(db.Commit());

    // Snapshot columns follow the table's order: 0 is Description, 2 is FieldValue and 5 is Notes
    // (see fieldSchemaListsColumns).
    QStringList row = expected[1].split(u'|');
    row[0] = "Edited 'quote'";
    row[2] = "";
    row[5] = "fresh notes";  // not overwritten by the record set's stale copy
    expected[1] = row.join(u'|');
    QCOMPARE(snapshot(db, "Passwords"), expected);

    // Updating again with nothing changed writes nothing and succeeds.
    QVERIFY(rs->Edit());
    // With nothing changed, Update writes nothing and succeeds.
    QVERIFY(rs->Update());
}

void TestDatabase::updateUndoneByRollback() {
    Database db;
    makeDatabase(db);
    const QStringList before = snapshot(db, "Passwords");
    auto rs = db.SQLSelect(QStringLiteral("SELECT * FROM Passwords WHERE ID = 3"));
    QVERIFY(rs->Edit());
    rs->Field("Description").SetStringValue("Gone on rollback");
    QVERIFY(rs->Update());
    QCOMPARE(rawPasswordCount(path()), 3);
    QVERIFY(db.Rollback());
    QCOMPARE(snapshot(db, "Passwords"), before);
}

void TestDatabase::movingOnDiscardsUnsavedChanges() {
    Database db;
    makeDatabase(db);
    const QStringList before = snapshot(db, "Passwords");
    auto rs = db.SQLSelect(QStringLiteral("SELECT ID, Description FROM Passwords ORDER BY ID"));
    QVERIFY(rs->Edit());
    rs->Field("Description").SetStringValue("never saved");
    // Moving to the next row discards the unsaved edit of row 1. The Update of row 2 then has
    // nothing to write, so the table is unchanged.
    rs->MoveNext();
    QVERIFY(rs->Edit());
    QVERIFY(rs->Update());
    QVERIFY(db.Commit());
    QCOMPARE(snapshot(db, "Passwords"), before);
}

void TestDatabase::updateFallsBackToRowid() {
    Database db;
    makeDatabase(db);
    QVERIFY(db.SQLExecute(QStringLiteral("CREATE TABLE Plain (Name varchar, Code varchar)")));
    for (const char* name : {"a", "b", "c"})
        QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Plain VALUES (?, 'x')"), {QString::fromLatin1(name)}));

    // A table without a declared key: the selected rowid serves as the row's key for Update.
    auto rs = db.SQLSelect(QStringLiteral("SELECT rowid, Name, Code FROM Plain WHERE Name = 'b'"));
    QVERIFY(rs->Edit());
    rs->Field("Code").SetStringValue("y");
    QVERIFY(rs->Update());
    QCOMPARE(snapshot(db, "Plain"), (QStringList{"a|x", "b|y", "c|x"}));

    // An INTEGER PRIMARY KEY table reached through rowid writes back by its ID.
    rs = db.SQLSelect(QStringLiteral("SELECT rowid, Description FROM Passwords WHERE ID = 1"));
    QVERIFY(rs->Edit());
    rs->Field("Description").SetStringValue("via rowid");
    QVERIFY(rs->Update());
    QCOMPARE(snapshot(db, "Passwords").first().section(u'|', 0, 0), QStringLiteral("via rowid"));
}

void TestDatabase::updateRefusals() {
    Database db;
    makeDatabase(db);
    const QStringList before = snapshot(db, "Passwords");

    auto noKey = db.SQLSelect(QStringLiteral("SELECT Description FROM Passwords"));
    // Without a key column, Edit fails with an error that names ID.
    QVERIFY(!noKey->Edit());
    QVERIFY(db.Error());
    QVERIFY(db.ErrorMessage().contains(QLatin1String("ID")));
    noKey->Field("Description").SetStringValue("x");
    QVERIFY(!noKey->Update());

    auto joined =
        db.SQLSelect(QStringLiteral("SELECT p.ID, p.Description, c.Category, upper(p.Notes) AS Loud FROM Passwords p "
                                    "JOIN Categories c ON c.ID = p.CategoryID WHERE p.ID = 1"));
    QVERIFY(joined->Edit());
    joined->Field("Category").SetStringValue("other table");
    // Category comes from the joined table, not from Passwords, so Update refuses and names the
    // column.
    QVERIFY(!joined->Update());
    QVERIFY(db.ErrorMessage().contains(QLatin1String("Category")));

    auto expression = db.SQLSelect(QStringLiteral("SELECT ID, upper(Notes) AS Loud FROM Passwords WHERE ID = 1"));
    QVERIFY(expression->Edit());
    expression->Field("Loud").SetStringValue("x");
    // Loud is an expression with no column to write to, so it is refused.
    QVERIFY(!expression->Update());

    // The row went away under the record set: nothing is written anywhere.
    auto stale = db.SQLSelect(QStringLiteral("SELECT * FROM Passwords WHERE ID = 2"));
    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = 2")));
    QVERIFY(stale->Edit());
    stale->Field("Description").SetStringValue("ghost");
    // The row was deleted, so Update matches nothing and fails rather than reporting success.
    QVERIFY(!stale->Update());
    QVERIFY(db.Error());
    // The rollback brings back the deleted row 2, so the snapshot at 1003 matches the one taken at
    // the start.
    QVERIFY(db.Rollback());

    auto atEnd = db.SQLSelect(QStringLiteral("SELECT * FROM Passwords WHERE ID = 99"));
    // A record set with no current row cannot be edited.
    QVERIFY(!atEnd->Edit());

    QCOMPARE(snapshot(db, "Passwords"), before);
}

void TestDatabase::recordSetOutlivingDatabase() {
    std::unique_ptr<RecordSet> rs;
    {
        Database db;
        makeDatabase(db);
        rs = db.SQLSelect(QStringLiteral("SELECT * FROM Passwords"));
    }
    // The fetched values stay readable after the Database is gone, but Edit and Update refuse.
    QCOMPARE(rs->Field("Description").StringValue(), QStringLiteral("Entry 1"));
    rs->Field("Description").SetStringValue("x");
    QVERIFY(!rs->Edit());
    QVERIFY(!rs->Update());
}

void TestDatabase::selectEachHandsOnRowsAsStored() {
    Database db;
    makeDatabase(db);
    const QString unicode = QStringLiteral("Zürich ✓\n2nd line");
    const QByteArray blob("\0\1\2", 3);
    QVERIFY(db.SQLExecute(QStringLiteral("CREATE TABLE Mixed (t varchar, n integer, d real, b blob, z varchar)")));
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Mixed VALUES (?, ?, ?, ?, ?)"),
                          {unicode, qint64(1) << 40, 2.5, blob, QVariant()}));
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Mixed VALUES (?, ?, ?, ?, ?)"),
                          {QString(), -3, QVariant(), QStringLiteral("text in a blob column"), QStringLiteral("42")}));
    QVERIFY(db.Commit());

    // Values are copied out inside the callback, and the checks run after SQLSelectEach returns.
    struct Row {
        int columns;
        QString t;
        QByteArray tBytes;
        bool tNull;
        bool nInteger;
        qint64 n;
        bool dInteger;
        bool dNull;
        QByteArray b;
        bool zNull;
        QString z;
        qint64 zNumber;
    };
    QList<Row> rows;
    QVERIFY(db.SQLSelectEach(QStringLiteral("SELECT t, n, d, b, z FROM Mixed WHERE n <> ? ORDER BY rowid"), {0},
                             [&rows](const QueryRow& row) {
                                 rows.append({row.ColumnCount(), row.Text(0), row.Bytes(0).toByteArray(), row.IsNull(0),
                                              row.IsInteger(1), row.Integer(1), row.IsInteger(2), row.IsNull(2),
                                              row.Bytes(3).toByteArray(), row.IsNull(4), row.Text(4), row.Integer(4)});
                             }));
    QVERIFY(!db.Error());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].columns, 5);
    QCOMPARE(rows[0].t, unicode);
    QCOMPARE(rows[0].tBytes, unicode.toUtf8());
    QVERIFY(rows[0].nInteger);
    QCOMPARE(rows[0].n, qint64(1) << 40);
    QVERIFY(!rows[0].dInteger && !rows[0].dNull);  // a real number is no whole number
    QCOMPARE(rows[0].b, blob);                     // zero bytes included
    QVERIFY(rows[0].zNull);
    QCOMPARE(rows[0].z, QString());
    QCOMPARE(rows[0].zNumber, 0);

    QCOMPARE(rows[1].t, QString());
    QVERIFY(!rows[1].tNull);  // an empty text is no NULL
    QCOMPARE(rows[1].n, -3);
    QVERIFY(rows[1].dNull);
    QCOMPARE(rows[1].b, QByteArray("text in a blob column"));
    QVERIFY(!rows[1].zNull);
    QCOMPARE(rows[1].zNumber, 42);  // text read as a number, as SQL reads it

    int none = 0;
    QVERIFY(
        db.SQLSelectEach(QStringLiteral("SELECT t FROM Mixed WHERE n = ?"), {0}, [&none](const QueryRow&) { ++none; }));
    QCOMPARE(none, 0);
}

void TestDatabase::selectEachReportsFailures() {
    Database db;
    makeDatabase(db);
    int rows = 0;
    const auto count = [&rows](const QueryRow&) { ++rows; };

    // A missing parameter fails before any row: SQLITE_RANGE, with the callback never called.
    QVERIFY(!db.SQLSelectEach(QStringLiteral("SELECT ID FROM Passwords WHERE ID > ?"), {}, count));
    QCOMPARE(db.ErrorCode(), SQLITE_RANGE);
    QCOMPARE(rows, 0);
    QVERIFY(!db.SQLSelectEach(QStringLiteral("SELECT NoSuchColumn FROM Passwords"), {}, count));
    QVERIFY(db.Error());
    QCOMPARE(rows, 0);

    // A failure after some rows: those rows were handed on, and the call fails.
    QVERIFY(db.SQLExecute(QStringLiteral("CREATE TABLE Numbers (n integer)")));
    // abs() of the smallest 64-bit integer overflows in SQLite, so the query fails at row 2, after
    // row 1 was handed on.
    for (const qint64 n : {qint64(1), std::numeric_limits<qint64>::min(), qint64(2)})
        QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Numbers VALUES (?)"), {n}));
    QVERIFY(db.Commit());
    QVERIFY(!db.SQLSelectEach(QStringLiteral("SELECT abs(n) FROM Numbers ORDER BY rowid"), {}, count));
    QVERIFY(db.Error());
    QCOMPARE(rows, 1);

    // The same statement runs again afterwards, and the error state is cleared.
    rows = 0;
    // The same statement text as at 1085, now with its parameter, succeeds: IDs 2 and 3.
    QVERIFY(db.SQLSelectEach(QStringLiteral("SELECT ID FROM Passwords WHERE ID > ?"), {1}, count));
    QVERIFY(!db.Error());
    QCOMPARE(rows, 2);
}

void TestDatabase::fieldSchemaListsColumns() {
    Database db;
    makeDatabase(db);
    // One row per column, in declaration order, under a result column named ColumnName.
    auto rs = db.FieldSchema("Passwords");
    QVERIFY(rs);
    QCOMPARE(rs->ColumnName(1), QStringLiteral("ColumnName"));
    QStringList names;
    for (; !rs->IsEOF(); rs->MoveNext())
        names << rs->IdxField(1).StringValue();
    QCOMPARE(names, (QStringList{"Description", "FieldName", "FieldValue", "FieldMask", "File", "Notes", "Cmd",
                                 "SecureCode", "ID", "CategoryID"}));
    // The table name matches without regard to case: all 10 columns.
    rs = db.FieldSchema("passwords");
    QVERIFY(rs);
    QCOMPARE(rs->RowCount(), 10);

    QVERIFY(!db.FieldSchema("NoSuchTable"));
    QVERIFY(db.Error());
    // A name holding a quote and a statement is refused, and nothing is dropped.
    QVERIFY(!db.FieldSchema("x\"); DROP TABLE Passwords; --"));
    QCOMPARE(snapshot(db, "Passwords").size(), 3);
}

void TestDatabase::encryptRekeyDecryptKeepData() {
    Database db;
    // 50 entries, so the copy through the work file spans several pages.
    makeDatabase(db, {}, 50);
    const QStringList data = snapshot(db, "Passwords");
    const QString first = QStringLiteral("first key ✓");
    const QString second = QStringLiteral("second key");
    auto checkState = [&](const QString& key) {
        QVERIFY(db.EncryptionKey() == key);
        QVERIFY(db.IsConnected());
        QCOMPARE(snapshot(db, "Passwords"), data);
        QCOMPARE(QFileInfo(path()).permissions() & 0x7777, ownerReadWrite());
        // Only test.db is left: no work file, journal or folder stays after a key change.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"test.db"});
        // The header value set by makeDatabase survives the change of key.
        QCOMPARE(rawQuery(path(), key.toUtf8(), "PRAGMA user_version").value, 7);
        QCOMPARE(rawPasswordCount(path(), key.toUtf8()), 50);
        // Plain exactly when the key is empty, so Decrypt's result is checked by the same lambda.
        QCOMPARE(Database::LooksLikePlainSQLite(path()), key.isEmpty());
        // Readers follow the key and the file in force.
        const std::unique_ptr<Database> reader = db.OpenReader();
        QVERIFY(reader);
        QCOMPARE(snapshot(*reader, "Passwords"), data);
    };

    QVERIFY2(db.Encrypt(first), qPrintable(db.ErrorMessage()));
    QVERIFY(!db.Error());
    checkState(first);
    // Without a key, the encrypted file reads as not a database.
    QCOMPARE(rawQuery(path(), {}, "SELECT count(*) FROM Passwords").code, SQLITE_NOTADB);

    QVERIFY2(db.Encrypt(second), qPrintable(db.ErrorMessage()));
    checkState(second);
    // The first key no longer opens the file.
    QCOMPARE(rawQuery(path(), first.toUtf8(), "SELECT count(*) FROM Passwords").code, SQLITE_NOTADB);

    // Still a working connection: a write and a commit go to the new file.
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Passwords (Description) VALUES (?)"), {"extra"}));
    QVERIFY(db.Commit());
    QCOMPARE(rawPasswordCount(path(), second.toUtf8()), 51);
    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {db.LastRowID()}));
    QVERIFY(db.Commit());

    // Decrypt leaves a plain file, and checkState with an empty key requires exactly that.
    QVERIFY2(db.Decrypt(), qPrintable(db.ErrorMessage()));
    checkState(QString());

    // A fresh object finds the file as it was left.
    Database again;
    again.SetDatabaseFile(path());
    QVERIFY(again.Connect());
    QCOMPARE(snapshot(again, "Passwords"), data);
}

void TestDatabase::keySetBeforeEncryptStillEncryptsPlainFile() {
    // Callers set the new key first and then ask for the encryption.
    Database db;
    makeDatabase(db);
    // The new key is set before Encrypt, yet the file is still plain and must still be encrypted.
    db.SetEncryptionKey(QStringLiteral("new"));
    QVERIFY2(db.Encrypt(QStringLiteral("new")), qPrintable(db.ErrorMessage()));
    QVERIFY(!Database::LooksLikePlainSQLite(path()));
    QCOMPARE(rawPasswordCount(path(), "new"), 3);
    QCOMPARE(rawQuery(path(), {}, "SELECT count(*) FROM Passwords").code, SQLITE_NOTADB);

    // Same key again: nothing to do.
    QVERIFY2(db.Encrypt(QStringLiteral("new")), qPrintable(db.ErrorMessage()));
    QCOMPARE(rawPasswordCount(path(), "new"), 3);
}

void TestDatabase::decryptOfPlainDatabaseIsNoOp() {
    Database db;
    makeDatabase(db);
    const QByteArray before = fileHash(path());
    QVERIFY2(db.Decrypt(), qPrintable(db.ErrorMessage()));
    QVERIFY(!db.Error());
    QVERIFY(db.EncryptionKey().isEmpty());
    // The hash is unchanged: decrypting a plain database leaves the file untouched.
    QCOMPARE(fileHash(path()), before);
}

void TestDatabase::encryptRefusals() {
    Database db;
    makeDatabase(db, QStringLiteral("old"));
    const QByteArray before = fileHash(path());

    // An empty key is refused by Encrypt; Decrypt is the call that removes the key.
    QVERIFY(!db.Encrypt(QString()));
    QVERIFY(db.Error());

    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = 1")));
    db.SetEncryptionKey(QStringLiteral("new"));
    // A transaction is open from the DELETE, so Encrypt refuses and names the transaction.
    QVERIFY(!db.Encrypt(QStringLiteral("new")));
    QVERIFY(db.Error());
    QVERIFY(db.ErrorCode() != Database::WrongKeyError);
    QVERIFY(db.ErrorMessage().contains(QLatin1String("transaction")));
    // The key reported is still the file's key, "old", not the one set just before.
    QVERIFY(db.EncryptionKey() == QStringLiteral("old"));
    QVERIFY(db.Rollback());  // the caller's transaction is left to the caller
    QCOMPARE(fileHash(path()), before);
    QCOMPARE(snapshot(db, "Passwords").size(), 3);

    Database closed;
    closed.SetDatabaseFile(path());
    // A Database that was never connected cannot decrypt.
    QVERIFY(!closed.Decrypt());
    QVERIFY(closed.Error());
}

void TestDatabase::encryptFailsWhenNoWorkFileCanBeMade() {
    Database db;
    makeDatabase(db, QStringLiteral("old"));
    const QByteArray before = fileHash(path());

    db.SetEncryptionKey(QStringLiteral("new"));
    {
        // No file can be opened any more, so no work file can be made (also
        // for the superuser): the lowest free descriptor is the limit.
        rlimit saved{};
        // The lowest free descriptor number becomes the soft limit, so any further open() fails,
        // even for the superuser. The limit is put back before any check can return early, so a
        // failing check never leaves the process unable to open files.
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int lowestFree = ::dup(0);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        rlimit none = saved;
        none.rlim_cur = rlim_t(lowestFree);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool encrypted = db.Encrypt(QStringLiteral("new"));
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QVERIFY(!encrypted);
    }
    QVERIFY(db.Error());
    QVERIFY(db.ErrorCode() != Database::WrongKeyError);
    QVERIFY2(db.ErrorMessage().contains(QLatin1String("Cannot create a work file beside")),
             qPrintable(db.ErrorMessage()));
    QVERIFY(db.EncryptionKey() == QStringLiteral("old"));
    // Only test.db remains, byte for byte as before.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"test.db"});
    QCOMPARE(fileHash(path()), before);

    // The old connection and key go on working.
    QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = 1")));
    QVERIFY(db.Commit());
    QCOMPARE(rawPasswordCount(path(), "old"), 2);
    // And once a work file can be made, the key changes.
    QVERIFY2(db.Encrypt(QStringLiteral("new")), qPrintable(db.ErrorMessage()));
    QCOMPARE(rawPasswordCount(path(), "new"), 2);
}

void TestDatabase::encryptFailsHalfWayOnFullDisk_data() {
    QTest::addColumn<QString>("newKey");
    QTest::newRow("re-key") << QStringLiteral("new");
    QTest::newRow("decrypt") << QString();
}

// The work file and its journal go with the failure, whatever the copy was.
void TestDatabase::encryptFailsHalfWayOnFullDisk() {
    QFETCH(QString, newKey);
    Database db;
    // 1000 entries with 200-character notes make the file larger than 200 KiB, so a 64 KiB limit
    // stops the copy part way.
    makeDatabase(db, QStringLiteral("old"), 1000);
    const QByteArray before = fileHash(path());
    QVERIFY(QFileInfo(path()).size() > 200 * 1024);

    // A file size limit stops the copy after its first pages, even for root.
    bool encrypted = false;
    {
        // Limited to the braces, so the checks that follow run without it.
        const FileSizeLimit full(64 * 1024);
        encrypted = newKey.isEmpty() ? db.Decrypt() : db.Encrypt(newKey);
    }

    QVERIFY(!encrypted);
    QVERIFY(db.Error());
    QVERIFY(db.ErrorCode() != Database::WrongKeyError);
    QVERIFY(!db.ErrorMessage().isEmpty());
    QVERIFY(db.EncryptionKey() == QStringLiteral("old"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"test.db"});
    // The original file is unchanged, and the old connection still reads all 1000 rows.
    QCOMPARE(fileHash(path()), before);
    QCOMPARE(snapshot(db, "Passwords").size(), 1000);

    QVERIFY2(newKey.isEmpty() ? db.Decrypt() : db.Encrypt(newKey), qPrintable(db.ErrorMessage()));
    // For the decrypt row, newKey is empty, so the raw connection opens the now-plain file without
    // a key.
    QCOMPARE(rawPasswordCount(path(), newKey.toUtf8()), 1000);
}

// Files of other names beside the database are the user's, whatever they
// look like: a key change works in a work file of its own and leaves them as
// they are, byte for byte, a folder at an earlier work name included.
void TestDatabase::encryptLeavesOtherFilesBesideIt() {
    Database db;
    makeDatabase(db);
    // Names that a work file or its journal might take, each holding the user's own bytes.
    const QStringList copies{path("test.db.rekey"), path("test.db.rekey-journal"), path("test.db.new"),
                             path("test.db.work-0123456789ABCDEF")};
    QList<QByteArray> hashes;
    for (const QString& copy : copies) {
        writeFile(copy, "the user's own " + copy.toUtf8());
        hashes << fileHash(copy);
    }
    // A folder named like a journal.
    QVERIFY(QDir(dir_->path()).mkdir("test.db.new-journal"));
    QVERIFY2(db.Encrypt(QStringLiteral("key")), qPrintable(db.ErrorMessage()));
    QVERIFY2(db.Decrypt(), qPrintable(db.ErrorMessage()));
    for (qsizetype i = 0; i < copies.size(); ++i)
        QCOMPARE(fileHash(copies[i]), hashes[i]);
    QVERIFY(QFileInfo(path("test.db.new-journal")).isDir());
    // The four copies, the folder and test.db: 6 entries in all.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), copies.size() + 2);
    // After Decrypt, the file is plain again with its 3 rows.
    QCOMPARE(rawPasswordCount(path(), ""), 3);
}

void TestDatabase::encryptThroughSymlinkKeepsLink() {
    QVERIFY(QDir(dir_->path()).mkdir("real"));
    {
        Database maker;
        makeDatabase(maker);
    }
    QVERIFY(QFile::rename(path(), path("real/test.db")));
    // test.db becomes a symbolic link to real/test.db.
    QVERIFY(QFile::link(path("real/test.db"), path()));

    Database db;
    db.SetDatabaseFile(path());
    QVERIFY(db.Connect());
    QVERIFY2(db.Encrypt(QStringLiteral("key")), qPrintable(db.ErrorMessage()));
    // The link stays a link, and the file it points to is the one now encrypted.
    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(rawPasswordCount(path("real/test.db"), "key"), 3);
    // Hidden files are listed too, so no work file may remain beside the real database.
    QCOMPARE(QDir(path("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"test.db"});
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
