// Database: rewriting the whole file, each time in a work file beside it
// that is checked and renamed into place: a new key (Encrypt, Decrypt) or a
// new database made whole.
#include "database/Database.h"

#include "database/DatabaseSupport.h"
#include "platform/LockedWorkFile.h"
#include "platform/SecretText.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DatabaseSupport;

namespace {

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

// Every schema entry, with the row count of each table.
bool schemaCounts(sqlite3* handle, const char* schema, QMap<QString, qint64>* counts, QString* problem) {
    const QString listSql = QStringLiteral("SELECT type, name FROM %1.sqlite_master").arg(QLatin1String(schema));
    sqlite3_stmt* list = nullptr;
    int rc = sqlite3_prepare_v2(handle, listSql.toUtf8().constData(), -1, &list, nullptr);
    QList<QPair<QString, QString>> entries;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(list)) == SQLITE_ROW)
            entries.append({columnValue(list, 0).toString(), columnValue(list, 1).toString()});
    }
    sqlite3_finalize(list);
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
        counts->insert(type + u' ' + name, rows);
    }
    return true;
}

}  // namespace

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
    // A link at the name keeps leading where it led: the new file goes where
    // it points, and one that leads nowhere (a missing target, a loop) gets
    // nothing at all.
    QString target = file_;
    if (const QFileInfo named(file_); named.isSymLink()) {
        target = named.exists() ? named.canonicalFilePath() : QString();
        if (target.isEmpty()) {
            setError(CannotOpenError, QStringLiteral("The database file %1 is a symbolic link that leads nowhere; it "
                                                     "was left as it is.")
                                          .arg(file_));
            return failAt(MakeStep::Create);
        }
    }
    // The new database is made in a work file of its own, locked from before
    // it has its name: a start of a second copy meanwhile leaves it alone.
    LockedWorkFile workFile;
    if (!workFile.Create(target)) {
        setError(CannotOpenError, QStringLiteral("Cannot create a work file beside %1: %2").arg(target, systemError()));
        return failAt(MakeStep::Create);
    }
    const QString work = workFile.Path();
    Database fresh;
    fresh.SetDatabaseFile(work);
    fresh.key_ = key_;
    const auto discard = [&](MakeStep step, int code, const QString& message) {
        fresh.Close();
        workFile.Release();
        QString ignored;  // the failure that brought us here is the one to report
        if (!RemoveWorkFile(work, &ignored))
            setError(code, message + QStringLiteral(" The work file cannot be removed: %1").arg(ignored));
        else
            setError(code, message);
        return failAt(step);
    };
    QString problem;
    // The file is there, empty: the connection makes it a database.
    if (!fresh.CreateDatabaseFile())
        return discard(MakeStep::Create, fresh.ErrorCode(), fresh.ErrorMessage());
    if (!fill(fresh) || !fresh.Commit()) {
        if (!fresh.Error())
            fresh.setError(SQLITE_ERROR, QStringLiteral("The new database could not be filled."));
        return discard(MakeStep::Fill, fresh.ErrorCode(), fresh.ErrorMessage());
    }
    fresh.Close();
    if (!syncPath(work, false, &problem))
        return discard(MakeStep::Place, SQLITE_IOERR, QStringLiteral("Cannot write the new database: %1").arg(problem));
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(target).constData()) != 0)
        return discard(MakeStep::Place, SQLITE_IOERR,
                       QStringLiteral("Cannot put the new database in place: %1").arg(systemError()));
    workFile.Release();
    // The file is complete whether or not this works; it only hastens the new name to the disk.
    syncPath(QFileInfo(target).absolutePath(), true, &problem);
    if (!Connect())
        return failAt(MakeStep::Connect);
    return true;
}

bool Database::Encrypt(QStringView newKey) {
    if (newKey.isEmpty()) {
        setError(MisuseError, QStringLiteral("The new encryption key is empty."));
        return false;
    }
    return changeKey(newKey);
}

bool Database::Decrypt() { return changeKey(QStringView()); }

bool Database::changeKey(QStringView newKey) {
    if (!requireConnection())
        return false;
    const Key keyInForce = connectedKey_;
    const QString file = connectedFile_;
    if (!sqlite3_get_autocommit(db_)) {
        key_ = keyInForce;
        setError(SQLITE_ERROR, QStringLiteral("Commit or roll back the open transaction before changing the "
                                              "encryption key."));
        return false;
    }
    if (newKey == keyText(keyInForce)) {
        key_ = keyInForce;
        clearError();
        return true;
    }

    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QString target = canonical.isEmpty() ? file : canonical;
    LockedWorkFile workFile;
    QString temp;
    auto fail = [&](bool removeTemp, int code, const QString& message) {
        workFile.Release();
        QString leftBehind;
        const bool removed = !removeTemp || RemoveWorkFile(temp, &leftBehind);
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
    if (!stillTheConnectedFile(target))
        return fail(false, CannotOpenError, replacedMessage);

    QString problem;
    // The export goes into a file made and locked before it has its name,
    // beside the real file; its random name is one no other run can know.
    if (!workFile.Create(target))
        return fail(false, CannotOpenError,
                    QStringLiteral("Cannot create a work file beside %1: %2").arg(target, systemError()));
    temp = workFile.Path();
    const QByteArray nativeTemp = QFile::encodeName(temp);
    if (!exportTo(temp, newKey) || !verifyExport(temp, newKey))
        return fail(true, errorCode_, errorMessage_);
    if (::chmod(nativeTemp.constData(), 0600) != 0 || !syncPath(temp, false, &problem))
        return fail(true, SQLITE_IOERR, QStringLiteral("Cannot write the work file %1: %2").arg(temp, problem));

    if (!stillTheConnectedFile(target))
        return fail(true, CannotOpenError, replacedMessage);
    closeConnection();
    if (::rename(nativeTemp.constData(), QFile::encodeName(target).constData()) != 0) {
        problem = systemError();
        openConnection(file, keyInForce);
        return fail(true, SQLITE_IOERR,
                    QStringLiteral("Cannot replace the database file with its re-keyed copy: %1").arg(problem));
    }
    workFile.Release();
    syncPath(QFileInfo(target).absolutePath(), true, &problem);
    // From here on the file on disk carries the new key, whatever follows.
    key_ = makeKey(newKey);
    if (!openConnection(file, key_)) {
        setError(errorCode_ == WrongKeyError ? NotADatabaseError : errorCode_,
                 QStringLiteral("The database was re-keyed but cannot be opened again: %1").arg(errorMessage_));
        return false;
    }
    clearError();
    return true;
}

// KEY '' makes the copy plain; a NULL key would copy the main key instead.
// The key is bound from a buffer of ours that the engine reads without
// copying (SQLITE_STATIC) and that is overwritten once the statement is gone.
bool Database::attachForExport(const QString& path, QStringView newKey) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, "ATTACH DATABASE ? AS brindlecove_rekey KEY ?", -1, &statement, nullptr);
    const QByteArray nativePath = path.toUtf8();
    QByteArray key = newKey.toUtf8();
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(statement, 1, nativePath.constData(), int(nativePath.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(statement, 2, key.isNull() ? "" : key.constData(), int(key.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    const bool attached = rc == SQLITE_DONE;
    if (!attached)
        setEngineError(rc);
    sqlite3_finalize(statement);
    SecretText::Wipe(key);
    return attached;
}

bool Database::exportTo(const QString& path, QStringView newKey) {
    if (!attachForExport(path, newKey))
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
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    const int rc = sqlite3_exec(db_, "DETACH DATABASE brindlecove_rekey", nullptr, nullptr, nullptr);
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

bool Database::verifyExport(const QString& path, QStringView newKey) {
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
    if (rc != SQLITE_OK)
        problem = copy ? utf8Text(sqlite3_errmsg(copy)) : utf8Text(sqlite3_errstr(rc));
    sqlite3_close_v2(copy);
    if (!readable) {
        setError(NotADatabaseError, QStringLiteral("The re-keyed copy cannot be read: %1").arg(problem));
        return false;
    }
    if (actual != expected) {
        setError(NotADatabaseError, QStringLiteral("The re-keyed copy differs from the database."));
        return false;
    }
    return true;
}
