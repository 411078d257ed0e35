#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "database/DatabaseRecord.h"
#include "database/QueryRow.h"
#include "database/RecordSet.h"
#include "platform/SecretText.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
typedef struct Mem sqlite3_value;  // as the engine's header declares it

// One database file, optionally encrypted as a whole (SQLCipher), with the
// transaction model the program is written against: a write opens a
// transaction when none is open, Commit ends it, Rollback undoes it, and
// Close rolls back whatever was not committed.
//
// Every call sets the error state (cleared on success). Error code 26 means
// the key is wrong or missing; a file that is plainly not an encrypted
// database reports 11 instead, so that nobody is asked for a password that
// cannot help.
class Database {
public:
    static constexpr int WrongKeyError = 26;      // SQLITE_NOTADB
    static constexpr int NotADatabaseError = 11;  // SQLITE_CORRUPT
    static constexpr int CannotOpenError = 14;    // SQLITE_CANTOPEN
    static constexpr int MisuseError = 21;        // SQLITE_MISUSE

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString DatabaseFile() const;
    void SetDatabaseFile(const QString& path);  // used by the next Connect / CreateDatabaseFile
    // A view of the key's one buffer, valid until the key is set or changed.
    QStringView EncryptionKey() const;
    void SetEncryptionKey(QStringView key);  // "" = not encrypted; used by the next Connect

    // Asked before this connection (never a reader) opens a file, with the
    // file's path; false, with *problem set, keeps it from opening. The
    // program's lock on the database follows the file through it, whatever
    // put another file at the name (a new key, a move, a new database).
    using OpeningHook = std::function<bool(const QString& path, QString* problem)>;
    void SetOpeningHook(OpeningHook hook) { openingHook_ = std::move(hook); }

    [[nodiscard]] bool Connect();  // opens an existing file, never creates one
    // A new file (mode 0600) with its first page written; an existing file is
    // connected, not replaced, and an empty one (a work file made ready for
    // it) is made a database in the same way.
    [[nodiscard]] bool CreateDatabaseFile();
    // A new database made whole: built in a work file beside DatabaseFile()
    // (keyed with EncryptionKey()), filled by `fill`, committed, renamed into
    // place and connected, so that a kill leaves no file or a complete one.
    // A file already there is replaced: the caller has found it holds
    // nothing. A symbolic link at the name stays and the file is made where
    // it points; one that leads nowhere is refused. On failure no work file is left and *failedStep says where it
    // went wrong.
    enum class MakeStep { Create, Fill, Place, Connect };
    [[nodiscard]] bool MakeDatabaseFile(const std::function<bool(Database&)>& fill, MakeStep* failedStep = nullptr);
    bool IsConnected() const;
    // When it closes the process's last connection, the threads kept for
    // parted reads end too (WorkerThreads::EndKeptThreads).
    void Close();
    // Another connection to the file this one has open, for reading only:
    // the same key (its one buffer shared, never copied), the same SQL
    // functions and the engine's small page cache, for one pass over many
    // rows. Each thread of work spread over several takes a reader of its
    // own, which only one thread may use at a time (it has no lock of its
    // own); opening them may run in those threads at once, while this
    // connection is left alone. A reader of an encrypted file takes the key
    // this connection derived from the password when it connected to a file
    // that was there already (Connect, a new key), so it opens without
    // deriving it again; beside a file this connection created, it derives
    // the key itself. A reader sees what this connection has committed.
    // nullptr when it cannot be opened or the file at the name is no longer
    // the one open here.
    [[nodiscard]] std::unique_ptr<Database> OpenReader() const;
    // Readers kept open beside this connection for reads that come again
    // (each change of category reads a large one in parts): opened once,
    // with the key this connection holds, and kept with their page caches
    // warm, so that the next read neither opens nor (encrypted) decrypts
    // again what it read before. They see what this connection commits, as
    // any reader does. KeepReaders, on this connection's thread, makes room
    // for `count` of them; then each thread of the read asks for its own
    // slot with KeptReader (one thread per slot at a time), which opens the
    // reader there on first use: nullptr when it cannot be opened. They are
    // closed, their keys let go, when this connection closes or opens
    // another file, and by CloseReaders (the program locked).
    void KeepReaders(size_t count);
    [[nodiscard]] Database* KeptReader(size_t slot);
    void CloseReaders();
    // Whether changes not committed yet are pending (readers do not see them).
    bool InTransaction() const;

    [[nodiscard]] std::unique_ptr<RecordSet> SQLSelect(const QString& sql, const QVariantList& params = {});
    // Hands each row of the result to `eachRow` as the engine makes it,
    // instead of keeping every cell in a record set: for results of many
    // rows. Nothing the query reads may be written from `eachRow`. What
    // `eachRow` throws ends the query as a failure (SetErrorFrom).
    [[nodiscard]] bool SQLSelectEach(const QString& sql, const QVariantList& params,
                                     const std::function<void(const QueryRow&)>& eachRow);
    // The first row's first column when it is a whole number; nullopt when
    // the query failed (the error says why) or gave none.
    [[nodiscard]] std::optional<qint64> SQLSelectInteger(const QString& sql, const QVariantList& params = {});
    [[nodiscard]] bool SQLExecute(const QString& sql, const QVariantList& params = {});
    [[nodiscard]] bool InsertRecord(const QString& table, const DatabaseRecord& record);
    [[nodiscard]] bool Commit();  // no transaction open: nothing to do
    [[nodiscard]] bool Rollback();

    // A scalar SQL function written in C++, for work that must look at every
    // row and is too slow in SQL text. It stays registered when the
    // connection is opened again (after a move or a new key).
    using SqlFunction = void (*)(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);
    [[nodiscard]] bool CreateFunction(const QString& name, int argumentCount, SqlFunction function);

    // One row per column of the table: ColumnName, FieldType, IsPrimary, NotNull.
    [[nodiscard]] std::unique_ptr<RecordSet> FieldSchema(const QString& table);

    // Rewrite the whole file with a new key ("" for none). The file is
    // exported next to itself, checked, and renamed over the old one; the key
    // in force changes only when all of that worked. On failure the old file
    // and key stay in use and EncryptionKey() reads the key in force again.
    // An open transaction is refused, not committed. On every failure the
    // work file and its journal are removed.
    [[nodiscard]] bool Encrypt(QStringView newKey);
    [[nodiscard]] bool Decrypt();

    // Sets the error state for work on this connection's rows that failed
    // outside the engine (no memory for what they are read into, a thread of
    // a parted read): no memory reads as the engine's own error 7, anything
    // else as error 1 with what it said.
    void SetErrorFrom(const std::exception_ptr& failure);

    bool Error() const;
    int ErrorCode() const;
    QString ErrorMessage() const;
    qint64 LastRowID() const;

    [[nodiscard]] static bool LooksLikePlainSQLite(const QString& path);

    // Removes the work files a killed process left beside the database at
    // `path` (re-key exports, new databases being made, converter output)
    // and their journals, each overwritten first (a removal's export is the
    // whole database in the clear): those RemoveWorkFilesBeside removes, and
    // the converter's. Never the database's own journal, which SQLite needs
    // to finish or undo an interrupted write. Run before anything opens the
    // database. False, with *problem set, when one of ours cannot be removed.
    [[nodiscard]] static bool RemoveWorkFiles(const QString& path, QString* problem);
    // Removes, the same way, the work files beside `file` in its folder:
    // those named after it in the work-name form (LockedWorkFile) and their
    // journals. Nothing of another name is touched, whatever it looks like,
    // and at a work name only a regular file with no other name that no
    // running copy of the program holds.
    [[nodiscard]] static bool RemoveWorkFilesBeside(const QString& file, QString* problem);
    // One work file with its journal, the same way.
    [[nodiscard]] static bool RemoveWorkFile(const QString& file, QString* problem);
    // The file the older-layout converter builds the new database in, beside the database at `path`.
    static QString ConversionWorkFile(const QString& path);

private:
    friend class RecordSet;

    // A key's one buffer, shared by key_ and connectedKey_ when they are the
    // same key; it is overwritten when the last of them lets it go.
    using Key = std::shared_ptr<const SecretText>;
    static Key makeKey(QStringView text);
    static QStringView keyText(const Key& key);

    // `rawKey`, for a reader: the engine's key of the connection it reads
    // beside, if that has one. Any other connection derives its own from a
    // password, when the file has a salt to derive it with.
    bool openConnection(const QString& path, const Key& key, const Key& rawKey = {});
    static Key rawKeyFor(const Key& key, const QString& path);
    bool readOnly_ = false;  // a reader: opened for reading, default page cache
    void closeConnection();
    bool requireConnection();

    bool run(const QString& sql, const QVariantList& params, QList<RecordSet::Column>* columns, QList<QVariant>* cells);
    // Runs the statement once its values are bound; `stepAll` steps it through.
    bool run(const QString& sql, const QVariantList& params, const std::function<bool(sqlite3_stmt*)>& stepAll);
    bool runUncached(const QString& sql, const QVariantList& params);
    sqlite3_stmt* cachedStatement(const QString& sql);
    void releaseStatement(const QString& sql, sqlite3_stmt* statement);
    void clearStatementCache();
    bool beginIfNeeded(sqlite3_stmt* statement);
    bool step(sqlite3_stmt* statement, QList<RecordSet::Column>* columns, QList<QVariant>* cells);
    bool stepEach(sqlite3_stmt* statement, const std::function<void(const QueryRow&)>& eachRow);

    bool updateRow(const QString& schema, const QString& table, const QString& keyColumn, const QVariant& keyValue,
                   const QStringList& columns, const QVariantList& values);

    bool changeKey(QStringView newKey);
    bool attachForExport(const QString& path, QStringView newKey);
    bool exportTo(const QString& path, QStringView newKey);
    bool verifyExport(const QString& path, QStringView newKey);

    void clearError();
    void setError(int code, const QString& message);
    void setEngineError(int code);

    sqlite3* db_ = nullptr;
    QString file_;
    Key key_;
    // What the open connection really uses, whatever was set since.
    QString connectedFile_;
    Key connectedKey_;
    // The engine's key derived from connectedKey_, which spares readers the
    // derivation; null when the connection was keyed with the password itself.
    Key connectedRawKey_;
    // Which file the connection opened, to notice one put in its place since.
    quint64 connectedDevice_ = 0;
    quint64 connectedInode_ = 0;
    bool stillTheConnectedFile(const QString& path) const;
    int errorCode_ = 0;
    QString errorMessage_;
    QHash<QString, sqlite3_stmt*> statements_;
    struct FunctionSlot {
        int argumentCount;
        SqlFunction function;
    };
    QHash<QString, FunctionSlot> functions_;
    int registerFunction(const QString& name, const FunctionSlot& slot);
    std::shared_ptr<Database*> self_;  // record sets hold it weakly
    std::vector<std::unique_ptr<Database>> keptReaders_;
    OpeningHook openingHook_;
};
