/*
 * Wraps one SQLCipher connection to a file path and key. It keeps a cache of prepared statements,
 * opens write transactions implicitly, and holds an error state that each public call sets or
 * clears. Every statement goes through run: it is prepared or taken from the cache, its values are
 * bound, a transaction is begun before a write when none is open, and it is stepped and then
 * returned to the cache. Whole-file changes (making a new database, re-keying, decrypting) build a
 * work file beside the database under a WorkFileLock, check and flush it, rename it over the
 * original and reconnect. Work files left by an interrupted run are overwritten and removed unless
 * a running copy holds their lock.
 */
#include "platform/Database.h"

#include "platform/WorkFileLock.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// When this many statements are cached, the next release finalizes them all before caching the new
// one.
constexpr int kStatementCacheLimit = 64;
// An encrypted file is a whole number of pages, so its size is a multiple of this; looksEncrypted
// relies on it.
constexpr int kEncryptedPageMultiple = 512;  // the smallest page size

const char kPlainHeader[] = "SQLite format 3";  // 16 bytes with its NUL

// Work files sit beside the database, named after it.
const char kRekeySuffix[] = ".rekey";  // the re-keyed (or decrypted) export
const char kNewSuffix[] = ".new";      // a new database being made
// The older-layout converter builds the new database under this name in the database's folder.
const char kConversionName[] = "Brindlecove Passwords.db temp";
const char kJournalSuffix[] = "-journal";

// Returns the first word of the statement in upper case. It skips whitespace, opening parentheses,
// semicolons and both comment styles: for example, " -- x\n(with t as ..." gives WITH. An unclosed
// comment takes the rest of the text, and the result is empty.
QString leadingKeyword(const QString& sql) {
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == u'(' || sql[i] == u';') {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            // A line comment ends at the newline, and the newline is skipped as well.
            const int end = int(sql.indexOf(u'\n', i));
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int end = i;
    while (end < n && sql[end].isLetter())
        ++end;
    return sql.mid(i, end - i).toUpper();
}

// WITH counts as a write because it can lead into an insert, update or delete. A read-only WITH
// still gets no BEGIN, because beginIfNeeded skips read-only statements.
bool isWriteKeyword(const QString& keyword) {
    return keyword == QLatin1String("INSERT") || keyword == QLatin1String("UPDATE") ||
           keyword == QLatin1String("DELETE") || keyword == QLatin1String("REPLACE") ||
           keyword == QLatin1String("WITH");
}

// Wraps the name in double quotes and doubles any quote inside it, so a"b becomes "a""b".
QString quoteIdentifier(QString name) { return u'"' + name.replace(u'"', QLatin1String("\"\"")) + u'"'; }

// Binds a Qt value with the matching engine call. An invalid or null-typed value binds SQL NULL,
// and every integer type is bound as 64 bits.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // An empty byte array binds a zero-length blob, not NULL.
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        // Never a null pointer: that would bind NULL instead of "".
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.isEmpty() ? "" : text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }
    }
}

// Converts the current row's column according to its storage type. NULL and any other type give an
// invalid QVariant.
QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                          sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return {};
    }
}

QString utf8Text(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// An empty key leaves the connection unkeyed, so a plain file opens as it is. The UTF-8 copy of
// the key is overwritten with zeros after use.
int applyKey(sqlite3* handle, const QString& key) {
    if (key.isEmpty())
        return SQLITE_OK;
    QByteArray bytes = key.toUtf8();
    const int rc = sqlite3_key(handle, bytes.constData(), int(bytes.size()));
    bytes.fill('\0');
    return rc;
}

// Engine code 26 only helps the user when a key could open the file.
bool looksEncrypted(const QString& path) {
    // The file must be a regular file whose size is a positive multiple of 512 and that lacks the
    // plain header. An 8192-byte file without the header counts; a 1000-byte file does not.
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 && info.size() % kEncryptedPageMultiple == 0 &&
           !Database::LooksLikePlainSQLite(path);
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// O_EXCL refuses an existing file and O_NOFOLLOW refuses a symlink at the path, so only a file
// newly made here is used, with mode 0600.
bool createPrivateFile(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *problem = systemError();
        return false;
    }
    ::fchmod(fd, 0600);  // whatever the umask
    ::close(fd);
    return true;
}

// Flushes a file to disk, or a directory's entries when directory is true. On failure, problem
// receives the system's reason.
bool syncPath(const QString& path, bool directory, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0 || ::fsync(fd) != 0) {
        *problem = systemError();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Writes zeros over size bytes from the start of the freshly opened file in 64 KiB chunks, then
// flushes the data.
void overwrite(int fd, off_t size) {
    static const char zeros[65536] = {};
    off_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, zeros, static_cast<size_t>(std::min<off_t>(left, off_t(sizeof zeros))));
        if (written <= 0)
            return;  // as far as it goes: removing the file is what counts
        left -= written;
    }
    ::fdatasync(fd);
}

// Overwrites a work file left by an interrupted operation (a decrypting
// export is the whole database in the clear), then removes it. Anything but
// a regular file is not ours and stays, and so does a file that a running
// copy of the program still works in. Only a file of ours that stays
// behind is a failure.
bool removeWorkFile(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes a symlink fail with ELOOP, and a directory fails with EISDIR. Both are left
    // alone, and so is a missing file.
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == EISDIR)
            return true;
    } else {
        struct stat opened {};
        struct stat named {};
        // The file counts as ours only if its lock is free, it is a regular file, and the path
        // still names the same device and inode as the open descriptor.
        const bool ours = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                          ::lstat(native.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
                          named.st_ino == opened.st_ino;
        // Locked, or renamed into place before the lock was had: not ours to touch.
        if (!ours) {
            ::close(fd);
            return true;
        }
        overwrite(fd, opened.st_size);
        // A file that vanished in the meantime counts as removed.
        const bool removed = ::unlink(native.constData()) == 0 || errno == ENOENT;
        const QString reason = removed ? QString() : systemError();
        ::close(fd);
        if (removed)
            return true;
        *problem = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    // The file could not be opened for another reason, such as permissions. Unlinking needs only
    // rights on the folder, so it is still tried.
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return true;
    *problem = QStringLiteral("%1: %2").arg(path, systemError());
    return false;
}

// A running copy of the program works in it now.
bool inUse(const QString& path) {
    // A missing file, or one that cannot be opened, counts as not in use.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means another holder; any lock taken here is dropped when the descriptor
    // closes.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// The journal goes with its work file, and stays while the work file is in use.
bool removeWorkFileAndJournal(const QString& path, QString* problem) {
    // A work file that is in use stays, together with its journal, and that counts as success.
    if (inUse(path))
        return true;
    const bool file = removeWorkFile(path, problem);
    // The journal is tried even when the work file failed; if both fail, problem ends up holding
    // the journal's reason.
    const bool journal = removeWorkFile(path + QLatin1String(kJournalSuffix), problem);
    return file && journal;
}

// Every schema entry, with the row count of each table.
bool schemaCounts(sqlite3* handle, const char* schema, QMap<QString, qint64>* counts, QString* problem) {
    // All entries are listed first and counted afterwards, so the listing statement is finalized
    // before any count runs.
    const QString listSql = QStringLiteral("SELECT type, name FROM %1.sqlite_master").arg(QLatin1String(schema));
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(handle, listSql.toUtf8().constData(), -1, &list, nullptr);
    QList<QPair<QString, QString>> entries;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(list)) == SQLITE_ROW)
            entries.append({columnValue(list, 0).toString(), columnValue(list, 1).toString()});
    }
    sqlite3_finalize(list);
    // Anything other than reaching the end of the rows, including a failed prepare, is a failure.
    if (rc != SQLITE_DONE) {
        *problem = utf8Text(sqlite3_errmsg(handle));
        return false;
    }
    for (const auto& [type, name] : entries) {
        qint64 rows = 0;
        if (type == QLatin1String("table")) {
            const QString countSql =
                QStringLiteral("SELECT count(*) FROM %1.%2").arg(QLatin1String(schema), quoteIdentifier(name));
            sqlite3_stmt* count = nullptr;
            rc = sqlite3_prepare_v2(handle, countSql.toUtf8().constData(), -1, &count, nullptr);
            if (rc == SQLITE_OK && (rc = sqlite3_step(count)) == SQLITE_ROW)
                rows = sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
            if (rc != SQLITE_ROW) {
                *problem = utf8Text(sqlite3_errmsg(handle));
                return false;
            }
        }
        // Keys join type and name, such as "table t" with its row count or "index i" with 0; only
        // tables are counted.
        counts->insert(type + u' ' + name, rows);
    }
    return true;
}

}  // namespace

// self_ holds a pointer to this object and is shared with each RecordSet that SQLSelect returns.
Database::Database() : self_(std::make_shared<Database*>(this)) {}

// Closing rolls back any open transaction.
Database::~Database() { closeConnection(); }

QString Database::DatabaseFile() const { return file_; }

void Database::SetDatabaseFile(const QString& path) { file_ = path; }

QString Database::EncryptionKey() const { return key_; }

void Database::SetEncryptionKey(const QString& key) { key_ = key; }

// Any current connection is closed first. A missing path, or one that is not a regular file, fails
// with CannotOpenError before the engine is called, so no empty database gets made.
bool Database::Connect() {
    closeConnection();
    const QFileInfo info(file_);
    if (file_.isEmpty() || !info.exists() || !info.isFile()) {
        setError(CannotOpenError, QStringLiteral("unable to open database file"));
        return false;
    }
    if (!openConnection(file_, key_))
        return false;
    clearError();
    return true;
}

// An existing file is connected to, not overwritten. Otherwise the file is created with mode 0600
// and opened with the current key.
bool Database::CreateDatabaseFile() {
    if (!file_.isEmpty() && QFileInfo::exists(file_))
        return Connect();
    closeConnection();
    QString problem;
    if (file_.isEmpty() || !createPrivateFile(file_, &problem)) {
        setError(CannotOpenError, QStringLiteral("unable to create database file: %1").arg(problem));
        return false;
    }
    if (!openConnection(file_, key_)) {
        // The file was just made here, so it is removed when opening fails.
        QFile::remove(file_);
        return false;
    }
    // Writes page 1 now, so the new file is a database (encrypted when keyed) from the start.
    const int rc = sqlite3_exec(db_, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        closeConnection();
        QFile::remove(file_);
        return false;
    }
    clearError();
    return true;
}

// Builds a complete database at file_ + ".new", lets fill write its contents, commits, flushes and
// renames it over file_, then connects to the result. When a stage fails, failedStep (if given)
// receives that stage and the work file is removed.
bool Database::MakeDatabaseFile(const std::function<bool(Database&)>& fill, MakeStep* failedStep) {
    closeConnection();
    const auto failAt = [failedStep](MakeStep step) {
        if (failedStep)
            *failedStep = step;
        return false;
    };
    if (file_.isEmpty()) {
        setError(CannotOpenError, QStringLiteral("No database file was given."));
        return failAt(MakeStep::Create);
    }
    const QString work = file_ + QLatin1String(kNewSuffix);
    QString problem;
    // A leftover from an interrupted run is cleared first. One still in use stays, and the
    // existence check below catches it.
    if (!removeWorkFileAndJournal(work, &problem)) {
        setError(CannotOpenError, QStringLiteral("A work file is in the way and cannot be removed: %1").arg(problem));
        return failAt(MakeStep::Create);
    }
    if (QFileInfo::exists(work)) {
        setError(CannotOpenError, QStringLiteral("The work file %1 is in use.").arg(work));
        return failAt(MakeStep::Create);
    }

    Database fresh;
    fresh.SetDatabaseFile(work);
    fresh.SetEncryptionKey(key_);
    WorkFileLock workLock;
    // Each failure after the work file exists closes it, releases the lock, and removes the file
    // and its journal. The error reported is the caller's, with a note added when removal fails.
    const auto discard = [&](MakeStep step, int code, const QString& message) {
        fresh.Close();
        workLock.Release();
        QString ignored;  // the failure that brought us here is the one to report
        if (!removeWorkFileAndJournal(work, &ignored))
            setError(code, message + QStringLiteral(" The work file cannot be removed: %1").arg(ignored));
        else
            setError(code, message);
        return failAt(step);
    };
    if (!fresh.CreateDatabaseFile())
        return discard(MakeStep::Create, fresh.ErrorCode(), fresh.ErrorMessage());
    // The lock is taken after the file is created, because the file must exist to be locked.
    // Another holder means a second copy of the program is at work.
    if (!workLock.Take(work))
        return discard(MakeStep::Create, CannotOpenError, QStringLiteral("The work file %1 is in use.").arg(work));
    if (!fill(fresh) || !fresh.Commit()) {
        // A fill that returned false without setting an error still gets a message.
        if (!fresh.Error())
            fresh.setError(SQLITE_ERROR, QStringLiteral("The new database could not be filled."));
        return discard(MakeStep::Fill, fresh.ErrorCode(), fresh.ErrorMessage());
    }
    // Closed before syncing and renaming, so every page is written and no connection is left on
    // the work path.
    fresh.Close();
    if (!syncPath(work, false, &problem))
        return discard(MakeStep::Place, SQLITE_IOERR, QStringLiteral("Cannot write the new database: %1").arg(problem));
    // rename replaces file_ in one step, so the path names either the old database or the complete
    // new one.
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(file_).constData()) != 0)
        return discard(MakeStep::Place, SQLITE_IOERR,
                       QStringLiteral("Cannot put the new database in place: %1").arg(systemError()));
    workLock.Release();
    // The file is complete whether or not this works; it only hastens the new name to the disk.
    syncPath(QFileInfo(file_).absolutePath(), true, &problem);
    // Connect sets its own error. The step reported is Connect, though the new file is already in
    // place.
    if (!Connect())
        return failAt(MakeStep::Connect);
    return true;
}

bool Database::IsConnected() const { return db_ != nullptr; }

void Database::Close() {
    closeConnection();
    clearError();
}

// Every row is read into memory. A failed statement returns null with the error set.
std::unique_ptr<RecordSet> Database::SQLSelect(const QString& sql, const QVariantList& params) {
    QList<RecordSet::Column> columns;
    QList<QVariant> cells;
    if (!run(sql, params, &columns, &cells))
        return nullptr;
    return std::make_unique<RecordSet>(std::move(columns), std::move(cells), self_);
}

bool Database::SQLExecute(const QString& sql, const QVariantList& params) { return run(sql, params, nullptr, nullptr); }

bool Database::InsertRecord(const QString& table, const DatabaseRecord& record) {
    if (table.isEmpty()) {
        setError(MisuseError, QStringLiteral("No table given to insert into."));
        return false;
    }
    if (record.ColumnCount() == 0)
        return run(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)), {}, nullptr, nullptr);
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names go in as quoted identifiers and values as bound parameters, so neither is parsed as
    // SQL.
    for (int i = 0; i < record.ColumnCount(); ++i) {
        names.append(quoteIdentifier(record.ColumnName(i)));
        marks.append(QStringLiteral("?"));
        values.append(record.ColumnValue(i));
    }
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    return run(sql, values, nullptr, nullptr);
}

bool Database::Commit() {
    if (!requireConnection())
        return false;
    // With no open transaction, Commit does nothing and succeeds; the error state is cleared
    // either way.
    if (!sqlite3_get_autocommit(db_)) {
        const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setEngineError(rc);
            return false;
        }
    }
    clearError();
    return true;
}

bool Database::Rollback() {
    if (!requireConnection())
        return false;
    if (!sqlite3_get_autocommit(db_)) {
        const int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setEngineError(rc);
            return false;
        }
    }
    clearError();
    return true;
}

// A name already registered with the same argument count and function is not registered again;
// anything else replaces the entry. With no connection the function is only remembered, and
// openConnection registers it later.
bool Database::CreateFunction(const QString& name, int argumentCount, SqlFunction function) {
    const auto known = functions_.constFind(name);
    const bool same =
        known != functions_.constEnd() && known->argumentCount == argumentCount && known->function == function;
    if (!same) {
        const FunctionSlot slot{argumentCount, function};
        if (db_) {
            const int rc = registerFunction(name, slot);
            if (rc != SQLITE_OK) {
                setEngineError(rc);
                return false;
            }
        }
        // Recorded only after registration succeeds, or when there is no connection, so functions_
        // lists what each new connection will get.
        functions_.insert(name, slot);
    }
    clearError();
    return true;
}

int Database::registerFunction(const QString& name, const FunctionSlot& slot) {
    // Registered as deterministic UTF-8, with no user data and no destructor.
    return sqlite3_create_function_v2(db_, name.toUtf8().constData(), slot.argumentCount,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, slot.function, nullptr, nullptr,
                                      nullptr);
}

// Returns one row per table column with ColumnName, FieldType, IsPrimary and NotNull, the last two
// as 0 or 1.
std::unique_ptr<RecordSet> Database::FieldSchema(const QString& table) {
    QList<RecordSet::Column> info;
    QList<QVariant> rows;
    // A pragma takes no bound values; the name goes in as a quoted identifier.
    if (!run(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)), {}, &info, &rows))
        return nullptr;
    if (rows.isEmpty()) {
        setError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table));
        return nullptr;
    }
    // table_info gives cid, name, type, notnull, dflt_value, pk.
    const int width = int(info.size());
    QList<QVariant> cells;
    // table_info rows arrive flattened, width cells each. With width 6, row 2 starts at cell 12,
    // and name, type, pk and notnull come from offsets 1, 2, 5 and 3.
    for (int row = 0; row + width <= rows.size(); row += width) {
        cells << rows[row + 1] << rows[row + 2] << QVariant(qint64(rows[row + 5].toLongLong() != 0))
              << QVariant(qint64(rows[row + 3].toLongLong() != 0));
    }
    QList<RecordSet::Column> columns;
    for (const char* name : {"ColumnName", "FieldType", "IsPrimary", "NotNull"})
        columns.append({QString::fromLatin1(name), {}, {}, {}});
    return std::make_unique<RecordSet>(std::move(columns), std::move(cells));
}

// An empty key is refused here; Decrypt is how the key is removed.
bool Database::Encrypt(const QString& newKey) {
    if (newKey.isEmpty()) {
        setError(MisuseError, QStringLiteral("The new encryption key is empty."));
        return false;
    }
    return changeKey(newKey);
}

bool Database::Decrypt() { return changeKey(QString()); }

bool Database::Error() const { return errorCode_ != 0; }

int Database::ErrorCode() const { return errorCode_; }

QString Database::ErrorMessage() const { return errorMessage_; }

// Zero when there is no connection.
qint64 Database::LastRowID() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

bool Database::LooksLikePlainSQLite(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 16 bytes. A shorter file, or one that cannot be opened, does not match.
    return file.read(sizeof kPlainHeader) == QByteArray(kPlainHeader, sizeof kPlainHeader);
}

// Lists each work file followed by its journal, for the path and for a link's target.
QStringList Database::WorkFiles(const QString& path) {
    QStringList files;
    for (const QString& file : workFilesWithoutJournals(path))
        files << file << file + QLatin1String(kJournalSuffix);
    return files;
}

bool Database::RemoveWorkFiles(const QString& path, QString* problem) {
    bool ok = true;
    // Every file is tried even after a failure; problem holds the last failure's reason.
    for (const QString& file : workFilesWithoutJournals(path))
        ok = removeWorkFileAndJournal(file, problem) && ok;
    return ok;
}

bool Database::RemoveWorkFile(const QString& file, QString* problem) { return removeWorkFileAndJournal(file, problem); }

QString Database::ConversionWorkFile(const QString& path) {
    return QFileInfo(path).absolutePath() + u'/' + QLatin1String(kConversionName);
}

// Lists the re-key and new-database work files for the path and, when the path is a link, for its
// canonical target, plus the conversion file of each folder.
QStringList Database::workFilesWithoutJournals(const QString& path) {
    QStringList bases{path};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != path)
        bases.append(canonical);  // re-keying works beside the real file of a link
    QStringList files;
    for (const QString& base : std::as_const(bases)) {
        for (const char* suffix : {kRekeySuffix, kNewSuffix})
            files.append(base + QLatin1String(suffix));
        // Two bases in the same folder share one conversion file, so it is listed once.
        if (!files.contains(ConversionWorkFile(base)))
            files.append(ConversionWorkFile(base));
    }
    return files;
}

bool Database::openConnection(const QString& path, const QString& key) {
    sqlite3* handle = nullptr;
    // Opened read-write without SQLITE_OPEN_CREATE, so a missing file fails instead of being made.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = applyKey(handle, key);
    // The key is only tried when something is read.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Without a handle, only the generic text for the code is available.
        const QString message = handle ? utf8Text(sqlite3_errmsg(handle)) : utf8Text(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        // SQLITE_NOTADB on a file that does not look encrypted becomes NotADatabaseError. A file
        // that looks encrypted keeps the engine's code, which points to the key.
        if (rc == SQLITE_NOTADB && !looksEncrypted(path))
            setError(NotADatabaseError, QStringLiteral("file is not a database"));
        else
            setError(rc, message);
        return false;
    }
    db_ = handle;
    // A new connection starts with no functions, so each remembered one is registered again;
    // failures here are ignored.
    for (auto it = functions_.constBegin(); it != functions_.constEnd(); ++it)
        registerFunction(it.key(), it.value());
    connectedFile_ = path;
    connectedKey_ = key;
    // The device and inode of the opened file let stillTheConnectedFile tell later whether the
    // path was replaced. If stat fails, the earlier values stay.
    struct stat identity {};
    if (::stat(QFile::encodeName(path).constData(), &identity) == 0) {
        connectedDevice_ = identity.st_dev;
        connectedInode_ = identity.st_ino;
    }
    return true;
}

// False when the path is gone, or now names a different file from the one opened.
bool Database::stillTheConnectedFile(const QString& path) const {
    struct stat identity {};
    if (::stat(QFile::encodeName(path).constData(), &identity) != 0)
        return false;
    return identity.st_dev == connectedDevice_ && identity.st_ino == connectedInode_;
}

void Database::closeConnection() {
    // Cached statements belong to the connection, so they are finalized before it closes.
    clearStatementCache();
    if (!db_)
        return;
    // An open transaction is rolled back, so uncommitted writes are dropped on close.
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    connectedFile_.clear();
    connectedKey_.clear();
}

bool Database::requireConnection() {
    if (db_)
        return true;
    setError(MisuseError, QStringLiteral("The database is not connected."));
    return false;
}

bool Database::SQLSelectEach(const QString& sql, const QVariantList& params,
                             const std::function<void(const QueryRow&)>& eachRow) {
    // Rows are passed to eachRow one at a time instead of being collected.
    return run(sql, params, [&](sqlite3_stmt* statement) { return stepEach(statement, eachRow); });
}

bool Database::run(const QString& sql, const QVariantList& params, QList<RecordSet::Column>* columns,
                   QList<QVariant>* cells) {
    return run(sql, params, [&](sqlite3_stmt* statement) { return step(statement, columns, cells); });
}

// Runs every cached statement in one order: check the connection, skip a redundant BEGIN, prepare
// or reuse, bind, begin before a write, step, then return the statement to the cache. The error
// state is cleared only on success.
bool Database::run(const QString& sql, const QVariantList& params, const std::function<bool(sqlite3_stmt*)>& stepAll) {
    if (!requireConnection())
        return false;
    const QString keyword = leadingKeyword(sql);
    // The old framework let callers say BEGIN whenever they liked.
    if (keyword == QLatin1String("BEGIN") && !sqlite3_get_autocommit(db_)) {
        // BEGIN inside an open transaction would fail in the engine, so it is accepted as already
        // done.
        clearError();
        return true;
    }
    sqlite3_stmt* statement = cachedStatement(sql);
    if (!statement)
        return false;

    bool ok = true;
    const int expected = sqlite3_bind_parameter_count(statement);
    // The count must match exactly. For example, "... WHERE id = ?" given two values fails with
    // SQLITE_RANGE and is never stepped.
    if (expected != params.size()) {
        setError(SQLITE_RANGE,
                 QStringLiteral("The statement takes %1 values, %2 were given.").arg(expected).arg(params.size()));
        ok = false;
    }
    for (int i = 0; ok && i < params.size(); ++i) {
        const int rc = bindValue(statement, i + 1, params[i]);
        if (rc != SQLITE_OK) {
            setEngineError(rc);
            ok = false;
        }
    }
    // A write opens a transaction when none is open, so it stays pending until Commit.
    if (ok && isWriteKeyword(keyword))
        ok = beginIfNeeded(statement);
    if (ok)
        ok = stepAll(statement);
    // The statement is released on failure too, so it is reset and cached either way.
    releaseStatement(sql, statement);
    if (ok)
        clearError();
    return ok;
}

// Prepares a one-off statement outside the cache, steps it to the end and finalizes it; exportTo
// uses it for the attach, the export and the version copy.
bool Database::runUncached(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i)
        rc = bindValue(statement, i + 1, params[i]);
    // Steps past every row, ignoring them, until DONE or an error.
    while (rc == SQLITE_OK || rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        setEngineError(rc);
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_finalize(statement);  // also drops bound values such as a key
    clearError();
    return true;
}

sqlite3_stmt* Database::cachedStatement(const QString& sql) {
    // A cached statement is taken out of the cache while in use, so a nested run of the same text
    // prepares its own.
    if (sqlite3_stmt* cached = statements_.take(sql))
        return cached;
    const QByteArray text = sql.toUtf8();
    const char* end = text.constData() + text.size();
    const char* tail = nullptr;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &statement, &tail);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        return nullptr;
    }
    // Text that holds only whitespace or comments prepares to a null statement.
    if (!statement) {
        setError(SQLITE_MISUSE, QStringLiteral("The SQL text holds no statement."));
        return nullptr;
    }
    // One statement per call: values are bound to it alone.
    if (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &next, nullptr);
        // Anything after the first statement other than whitespace or comments is refused,
        // including text that fails to parse.
        const bool another = rc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (another) {
            sqlite3_finalize(statement);
            setError(SQLITE_ERROR, QStringLiteral("The SQL text holds more than one statement."));
            return nullptr;
        }
    }
    return statement;
}

void Database::releaseStatement(const QString& sql, sqlite3_stmt* statement) {
    // Reset and unbound before caching, so the next use starts from the first row with no values
    // left bound.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // At the limit the whole cache is emptied instead of evicting a single statement.
    if (statements_.size() >= kStatementCacheLimit)
        clearStatementCache();
    statements_.insert(sql, statement);
}

void Database::clearStatementCache() {
    for (sqlite3_stmt* statement : std::as_const(statements_))
        sqlite3_finalize(statement);
    statements_.clear();
}

bool Database::beginIfNeeded(sqlite3_stmt* statement) {
    // Read-only statements, and statements inside an open transaction, need no BEGIN.
    if (sqlite3_stmt_readonly(statement) || !sqlite3_get_autocommit(db_))
        return true;
    const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        return false;
    }
    return true;
}

bool Database::step(sqlite3_stmt* statement, QList<RecordSet::Column>* columns, QList<QVariant>* cells) {
    // Column names are read before stepping. Cells are appended row by row, width at a time, so
    // cell r*width+c is row r, column c. With cells null, the rows are stepped and dropped.
    const int width = sqlite3_column_count(statement);
    if (columns) {
        columns->reserve(width);
        for (int i = 0; i < width; ++i) {
            columns->append({utf8Text(sqlite3_column_name(statement, i)),
                             utf8Text(sqlite3_column_database_name(statement, i)),
                             utf8Text(sqlite3_column_table_name(statement, i)),
                             utf8Text(sqlite3_column_origin_name(statement, i))});
        }
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!cells)
            continue;
        for (int i = 0; i < width; ++i)
            cells->append(columnValue(statement, i));
    }
    if (rc != SQLITE_DONE) {
        setEngineError(rc);
        return false;
    }
    return true;
}

bool Database::stepEach(sqlite3_stmt* statement, const std::function<void(const QueryRow&)>& eachRow) {
    // The same QueryRow, made once for the statement, is passed to eachRow at every step.
    const QueryRow row(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        eachRow(row);
    if (rc != SQLITE_DONE) {
        setEngineError(rc);
        return false;
    }
    return true;
}

// Updates the one row where keyColumn equals keyValue, inside a savepoint, after opening a
// transaction when none is open. If no row or several rows change, the change is undone and the
// call fails. The transaction stays open for the caller to commit.
bool Database::updateRow(const QString& schema, const QString& table, const QString& keyColumn,
                         const QVariant& keyValue, const QStringList& columns, const QVariantList& values) {
    if (!requireConnection())
        return false;
    QStringList assignments;
    for (const QString& column : columns)
        assignments.append(quoteIdentifier(column) + QLatin1String(" = ?"));
    const QString target =
        schema.isEmpty() ? quoteIdentifier(table) : quoteIdentifier(schema) + u'.' + quoteIdentifier(table);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(target, assignments.join(QLatin1String(", ")), quoteIdentifier(keyColumn));
    QVariantList params = values;
    params.append(keyValue);

    // The savepoint undoes an update that did not hit exactly one row.
    if (sqlite3_get_autocommit(db_)) {
        const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setEngineError(rc);
            return false;
        }
    }
    int rc = sqlite3_exec(db_, "SAVEPOINT brindlecove_row_update", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        return false;
    }
    bool ok = run(sql, params, nullptr, nullptr);
    if (ok) {
        // sqlite3_changes counts the rows this UPDATE changed. For example, a duplicated ID gives
        // 2, and both changes are rolled back.
        const int changed = sqlite3_changes(db_);
        if (changed != 1) {
            setError(SQLITE_ERROR, changed == 0
                                       ? QStringLiteral("The row to update is no longer in table %1.").arg(table)
                                       : QStringLiteral("The ID of the row to update is not unique in table %1; "
                                                        "nothing was updated.")
                                             .arg(table));
            ok = false;
        }
    }
    if (!ok)
        sqlite3_exec(db_, "ROLLBACK TO brindlecove_row_update", nullptr, nullptr, nullptr);
    // RELEASE ends the savepoint either way; after ROLLBACK TO it keeps nothing.
    sqlite3_exec(db_, "RELEASE brindlecove_row_update", nullptr, nullptr, nullptr);
    return ok;
}

// Writes a copy of the database under newKey to target + ".rekey" and checks it against the open
// database. It then renames the copy over the file and reconnects with the new key. key_ ends up
// as the key the file on disk carries.
bool Database::changeKey(const QString& newKey) {
    if (!requireConnection())
        return false;
    // Copied before anything changes, since closeConnection clears both.
    const QString keyInForce = connectedKey_;
    const QString file = connectedFile_;
    // The close before the rename would roll back an open transaction, so an open transaction
    // refuses the change.
    if (!sqlite3_get_autocommit(db_)) {
        key_ = keyInForce;
        setError(SQLITE_ERROR, QStringLiteral("Commit or roll back the open transaction before changing the "
                                              "encryption key."));
        return false;
    }
    // The same key needs no copy; key_ is only brought into line.
    if (newKey == keyInForce) {
        key_ = newKey;
        clearError();
        return true;
    }

    const QString canonical = QFileInfo(file).canonicalFilePath();
    // A symlinked database is rewritten at its real file, so the link stays. A path that cannot be
    // resolved is used as connected.
    const QString target = canonical.isEmpty() ? file : canonical;
    const QString temp = target + QLatin1String(kRekeySuffix);
    WorkFileLock workLock;
    // Releases the lock, removes the work file when asked, restores key_ to the key in force, and
    // records the error.
    auto fail = [&](bool removeTemp, int code, const QString& message) {
        workLock.Release();
        QString leftBehind;
        const bool removed = !removeTemp || removeWorkFileAndJournal(temp, &leftBehind);
        key_ = keyInForce;
        // The old key still opens the old file: this is no password problem.
        setError(code == WrongKeyError ? NotADatabaseError : code,
                 removed ? message : message + QStringLiteral(" The work file cannot be removed: %1").arg(leftBehind));
        return false;
    };

    // Writing our copy over a file that someone put in its place would lose that file.
    const QString replacedMessage =
        QStringLiteral("The database file %1 was replaced or removed while it was open; nothing was changed.")
            .arg(file);
    // Checked before the copy is made, and again just before the rename.
    if (!stillTheConnectedFile(target))
        return fail(false, CannotOpenError, replacedMessage);

    QString problem;
    const QByteArray nativeTemp = QFile::encodeName(temp);
    // A leftover of an interrupted re-key, journal included: a stale journal
    // would be taken for the new copy's own.
    if (!removeWorkFileAndJournal(temp, &problem))
        return fail(false, CannotOpenError,
                    QStringLiteral("A work file is in the way and cannot be removed: %1").arg(problem));
    if (!createPrivateFile(temp, &problem))
        return fail(false, CannotOpenError, QStringLiteral("Cannot create the work file %1: %2").arg(temp, problem));
    if (!workLock.Take(temp))
        return fail(false, CannotOpenError, QStringLiteral("The work file %1 is in use.").arg(temp));
    // The export and its verification each set the error that fail reports.
    if (!exportTo(temp, newKey) || !verifyExport(temp, newKey))
        return fail(true, errorCode_, errorMessage_);
    // The mode is set to 0600 again, and the copy is flushed before it replaces the original.
    if (::chmod(nativeTemp.constData(), 0600) != 0 || !syncPath(temp, false, &problem))
        return fail(true, SQLITE_IOERR, QStringLiteral("Cannot write the work file %1: %2").arg(temp, problem));

    if (!stillTheConnectedFile(target))
        return fail(true, CannotOpenError, replacedMessage);
    // Closed before the rename, so no open handle refers to the file being replaced.
    closeConnection();
    if (::rename(nativeTemp.constData(), QFile::encodeName(target).constData()) != 0) {
        problem = systemError();
        // The rename failed, so the original file is intact; it is opened again with the old key.
        openConnection(file, keyInForce);
        return fail(true, SQLITE_IOERR,
                    QStringLiteral("Cannot replace the database file with its re-keyed copy: %1").arg(problem));
    }
    workLock.Release();
    // Syncing the folder only hastens the new name to disk; its result is not checked.
    syncPath(QFileInfo(target).absolutePath(), true, &problem);
    // From here on the file on disk carries the new key, whatever follows.
    key_ = newKey;
    // Reopened through file, the path as given, which a link still resolves to the re-keyed
    // target.
    if (!openConnection(file, newKey)) {
        setError(errorCode_ == WrongKeyError ? NotADatabaseError : errorCode_,
                 QStringLiteral("The database was re-keyed but cannot be opened again: %1").arg(errorMessage_));
        return false;
    }
    clearError();
    return true;
}

// Attaches path under newKey, exports the main database into it, copies the user version, then
// detaches.
bool Database::exportTo(const QString& path, const QString& newKey) {
    // KEY '' makes the copy plain; a NULL key would copy the main key instead.
    if (!runUncached(QStringLiteral("ATTACH DATABASE ? AS brindlecove_rekey KEY ?"), {path, QVariant(newKey)}))
        return false;
    bool ok = runUncached(QStringLiteral("SELECT sqlcipher_export('brindlecove_rekey')"), {});
    if (ok) {
        // sqlcipher_export leaves the user version behind.
        sqlite3_stmt* version = nullptr;
        qint64 userVersion = 0;
        if (sqlite3_prepare_v2(db_, "PRAGMA main.user_version", -1, &version, nullptr) == SQLITE_OK &&
            sqlite3_step(version) == SQLITE_ROW)
            userVersion = sqlite3_column_int64(version, 0);
        sqlite3_finalize(version);
        ok = runUncached(QStringLiteral("PRAGMA brindlecove_rekey.user_version = %1").arg(userVersion), {});
    }
    const int savedCode = errorCode_;
    const QString savedMessage = errorMessage_;
    // Closes any transaction the export left open, so the attached database can be detached.
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    const int rc = sqlite3_exec(db_, "DETACH DATABASE brindlecove_rekey", nullptr, nullptr, nullptr);
    // A failed export is reported ahead of a failed detach.
    if (!ok) {
        setError(savedCode, savedMessage);
        return false;
    }
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        return false;
    }
    return true;
}

// Checks that the copy is plain exactly when newKey is empty. It then opens the copy read-only
// with newKey and compares its schema entries and table row counts with the open database.
bool Database::verifyExport(const QString& path, const QString& newKey) {
    // Decrypting (empty key) needs the plain header, and encrypting needs it absent.
    if (LooksLikePlainSQLite(path) != newKey.isEmpty()) {
        setError(NotADatabaseError, newKey.isEmpty() ? QStringLiteral("The decrypted copy is not a plain database.")
                                                     : QStringLiteral("The encrypted copy is not encrypted."));
        return false;
    }
    QMap<QString, qint64> expected;
    QString problem;
    if (!schemaCounts(db_, "main", &expected, &problem)) {
        setError(SQLITE_ERROR, problem);
        return false;
    }
    QMap<QString, qint64> actual;
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &copy, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = applyKey(copy, newKey);
    const bool readable = rc == SQLITE_OK && schemaCounts(copy, "main", &actual, &problem);
    // A failed open or key takes the engine's message; a failed count keeps the one schemaCounts
    // set.
    if (rc != SQLITE_OK)
        problem = copy ? utf8Text(sqlite3_errmsg(copy)) : utf8Text(sqlite3_errstr(rc));
    sqlite3_close_v2(copy);
    if (!readable) {
        setError(NotADatabaseError, QStringLiteral("The re-keyed copy cannot be read: %1").arg(problem));
        return false;
    }
    // Both maps must hold the same entries with the same counts, so a missing index or one row
    // fewer fails.
    if (actual != expected) {
        setError(NotADatabaseError, QStringLiteral("The re-keyed copy differs from the database."));
        return false;
    }
    return true;
}

void Database::clearError() {
    errorCode_ = 0;
    errorMessage_.clear();
}

void Database::setError(int code, const QString& message) {
    errorCode_ = code;
    errorMessage_ = message;
}

// Turns an engine code into the error state, with the connection's message when connected and the
// generic text for the code otherwise. NOTADB on a file that does not look encrypted becomes
// NotADatabaseError.
void Database::setEngineError(int code) {
    if (code == SQLITE_NOTADB && !looksEncrypted(db_ ? connectedFile_ : file_)) {
        setError(NotADatabaseError, QStringLiteral("file is not a database"));
        return;
    }
    setError(code, db_ ? utf8Text(sqlite3_errmsg(db_)) : utf8Text(sqlite3_errstr(code)));
}
