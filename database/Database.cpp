// Database: the connection (opening, closing, noticing a file put in its
// place), transactions and the error state.
#include "database/Database.h"

#include "database/DatabaseSupport.h"
#include "database/EngineMemory.h"
#include "platform/WorkerThreads.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <atomic>
#include <new>

using namespace DatabaseSupport;

namespace {

constexpr int kEncryptedPageMultiple = 512;  // the smallest page size

// Engine code 26 only helps the user when a key could open the file.
bool looksEncrypted(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 && info.size() % kEncryptedPageMultiple == 0 &&
           !Database::LooksLikePlainSQLite(path);
}

// The engine counts the memory it uses under one lock that every one of its
// allocations takes, and this build of it allocates for nearly every row
// read: connections reading on several threads at once (a search) would
// mostly wait on each other. The program never asks for those counts. Only
// takes effect before the engine's first use, so it is run then.
void StopCountingEngineMemory() {
    static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(done);
}

// Connections open in the process, readers included. When the last one
// closes, the threads kept for parted reads end: a thread that read an
// encrypted file holds OpenSSL's state for it until it ends, and the program
// closes its connection before it exits, ahead of OpenSSL's own clean-up.
std::atomic<int> gOpenConnections{0};

// The key is only tried when something is read.
int openKeyed(const QString& path, int flags, QStringView key, sqlite3** handle) {
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), handle, flags, nullptr);
    if (rc == SQLITE_OK)
        rc = applyKey(*handle, key);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(*handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return rc;
}

}  // namespace

Database::Database() : self_(std::make_shared<Database*>(this)) {}

Database::~Database() { closeConnection(); }

QString Database::DatabaseFile() const { return file_; }

void Database::SetDatabaseFile(const QString& path) { file_ = path; }

Database::Key Database::makeKey(QStringView text) { return std::make_shared<const SecretText>(text); }

QStringView Database::keyText(const Key& key) { return key ? key->View() : QStringView(); }

QStringView Database::EncryptionKey() const { return keyText(key_); }

void Database::SetEncryptionKey(QStringView key) { key_ = makeKey(key); }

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

bool Database::CreateDatabaseFile() {
    const QFileInfo existing(file_);
    const bool empty = existing.isFile() && !existing.isSymLink() && existing.size() == 0;
    if (!file_.isEmpty() && existing.exists() && !empty)
        return Connect();
    closeConnection();
    QString problem;
    if (file_.isEmpty() || (!empty && !createPrivateFile(file_, &problem))) {
        setError(CannotOpenError, QStringLiteral("unable to create database file: %1").arg(problem));
        return false;
    }
    // Only a file made here is removed again; an empty one given is its maker's.
    const auto removeMade = [&] {
        if (!empty)
            QFile::remove(file_);
    };
    if (!openConnection(file_, key_)) {
        removeMade();
        return false;
    }
    // Writes page 1 now, so the new file is a database (encrypted when keyed) from the start.
    const int rc = sqlite3_exec(db_, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        closeConnection();
        removeMade();
        return false;
    }
    clearError();
    return true;
}

bool Database::IsConnected() const { return db_ != nullptr; }

std::unique_ptr<Database> Database::OpenReader() const {
    if (!db_)
        return nullptr;
    auto reader = std::make_unique<Database>();
    reader->readOnly_ = true;
    reader->file_ = connectedFile_;
    reader->key_ = connectedKey_;
    reader->functions_ = functions_;
    if (!reader->openConnection(connectedFile_, connectedKey_, connectedRawKey_))
        return nullptr;
    if (reader->connectedDevice_ != connectedDevice_ || reader->connectedInode_ != connectedInode_)
        return nullptr;
    return reader;
}

void Database::KeepReaders(size_t count) {
    if (keptReaders_.size() < count)
        keptReaders_.resize(count);
}

Database* Database::KeptReader(size_t slot) {
    if (slot >= keptReaders_.size())
        return nullptr;
    std::unique_ptr<Database>& reader = keptReaders_[slot];
    if (!reader) {
        reader = OpenReader();
        // Kept for the reads to come, it keeps what it reads: its share of
        // a large category's list (under 2 MB at a million entries), read
        // again at the next change. No more: after a find over a large file
        // every reader's cache stays full of its pages.
        if (reader && sqlite3_exec(reader->db_, "PRAGMA cache_size = -4096", nullptr, nullptr, nullptr) != SQLITE_OK)
            reader.reset();
    }
    return reader.get();
}

void Database::CloseReaders() { keptReaders_.clear(); }

bool Database::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

void Database::Close() {
    closeConnection();
    clearError();
}

bool Database::Commit() {
    if (!requireConnection())
        return false;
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
        functions_.insert(name, slot);
    }
    clearError();
    return true;
}

int Database::registerFunction(const QString& name, const FunctionSlot& slot) {
    return sqlite3_create_function_v2(db_, name.toUtf8().constData(), slot.argumentCount,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, slot.function, nullptr, nullptr,
                                      nullptr);
}

bool Database::Error() const { return errorCode_ != 0; }

int Database::ErrorCode() const { return errorCode_; }

QString Database::ErrorMessage() const { return errorMessage_; }

qint64 Database::LastRowID() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

bool Database::LooksLikePlainSQLite(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(sizeof kPlainHeader) == QByteArray(kPlainHeader, sizeof kPlainHeader);
}

Database::Key Database::rawKeyFor(const Key& key, const QString& path) {
    if (keyText(key).isEmpty())
        return {};
    auto rawKey = std::make_shared<SecretText>();
    if (!DatabaseSupport::deriveRawKey(keyText(key), keySalt(path), *rawKey))
        return {};
    return rawKey;
}

bool Database::openConnection(const QString& path, const Key& key, const Key& rawKey) {
    StopCountingEngineMemory();
    // What the engine read goes with the memory it frees: nothing of a
    // closed connection's cache stays readable (see EngineMemory).
    EngineMemory::WipeFreedBlocks();
    if (!readOnly_ && openingHook_) {
        QString problem;
        if (!openingHook_(path, &problem)) {
            setError(CannotOpenError, problem);
            return false;
        }
    }
    // A reader serves one thread at a time (the worker that reads on it),
    // so it goes without the engine's lock, taken and let go around every
    // call: several times per row read. The program's connection keeps it.
    const int flags = readOnly_ ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_READWRITE;
    sqlite3* handle = nullptr;
    Key engineKey = readOnly_ ? rawKey : rawKeyFor(key, path);
    int rc = SQLITE_OK;
    if (engineKey) {
        rc = openKeyed(path, flags, keyText(engineKey), &handle);
        // A wrong password, or a file made with other settings than the
        // engine's defaults: the engine's own derivation decides, and its
        // answer is reported as ever. A reader never tries the password: its
        // key failing means the file is no longer the one open beside it.
        if (rc == SQLITE_NOTADB && !readOnly_) {
            sqlite3_close_v2(handle);
            handle = nullptr;
            engineKey.reset();
        }
    }
    if (!engineKey)
        rc = openKeyed(path, flags, keyText(key), &handle);
    // A reader passes over its rows once: beyond the pages on the way down
    // the tree, a cache would only hold pages nobody asks for again.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, readOnly_ ? "PRAGMA cache_size = -256" : "PRAGMA cache_size = -65536", nullptr,
                          nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = handle ? utf8Text(sqlite3_errmsg(handle)) : utf8Text(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        if (rc == SQLITE_NOTADB && !looksEncrypted(path))
            setError(NotADatabaseError, QStringLiteral("file is not a database"));
        else
            setError(rc, message);
        return false;
    }
    db_ = handle;
    ++gOpenConnections;
    for (auto it = functions_.constBegin(); it != functions_.constEnd(); ++it)
        registerFunction(it.key(), it.value());
    connectedFile_ = path;
    connectedKey_ = key;
    connectedRawKey_ = engineKey;
    struct stat identity {};
    if (::stat(QFile::encodeName(path).constData(), &identity) == 0) {
        connectedDevice_ = identity.st_dev;
        connectedInode_ = identity.st_ino;
    }
    return true;
}

bool Database::stillTheConnectedFile(const QString& path) const {
    struct stat identity {};
    if (::stat(QFile::encodeName(path).constData(), &identity) != 0)
        return false;
    return identity.st_dev == connectedDevice_ && identity.st_ino == connectedInode_;
}

void Database::closeConnection() {
    CloseReaders();
    clearStatementCache();
    if (!db_)
        return;
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (--gOpenConnections == 0)
        WorkerThreads::EndKeptThreads();
    connectedFile_.clear();
    connectedKey_.reset();
    connectedRawKey_.reset();
}

bool Database::requireConnection() {
    if (db_)
        return true;
    setError(MisuseError, QStringLiteral("The database is not connected."));
    return false;
}

void Database::clearError() {
    errorCode_ = 0;
    errorMessage_.clear();
}

void Database::setError(int code, const QString& message) {
    errorCode_ = code;
    errorMessage_ = message;
}

void Database::SetErrorFrom(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        setError(SQLITE_NOMEM, utf8Text(sqlite3_errstr(SQLITE_NOMEM)));
    } catch (const std::exception& error) {
        setError(SQLITE_ERROR, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        setError(SQLITE_ERROR, QStringLiteral("unknown error"));
    }
}

void Database::setEngineError(int code) {
    if (code == SQLITE_NOTADB && !looksEncrypted(db_ ? connectedFile_ : file_)) {
        setError(NotADatabaseError, QStringLiteral("file is not a database"));
        return;
    }
    setError(code, db_ ? utf8Text(sqlite3_errmsg(db_)) : utf8Text(sqlite3_errstr(code)));
}
