/*
 * Copies, moves and compacts the open database file with POSIX calls, so that a failure or a kill
 * leaves a complete file under each name. Backup and Move first take a Fingerprint of the live
 * database: an integrity check plus a row count for each table. CopyInPlace gets a locked work
 * file beside the target through WorkFileRecord; CopyChecked writes and fsyncs the bytes, opens
 * the copy with the same key and compares fingerprints, and only a matching copy is renamed over
 * the target and its folder synced. Move closes the connection, notes both names in a MoveJournal
 * before a second copy exists, prefers a hard link on the same device, reconnects at the target,
 * runs the caller's placed callback and only then unlinks the old file. StepHook marks each
 * finished step.
 */
#include "data/DatabaseMaintenance.h"

#include "data/FileSystem.h"
#include "data/MoveJournal.h"
#include "data/StepHook.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "database/WorkFileRecord.h"
#include "platform/LockedWorkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

using FileSystem::Native;
using FileSystem::SyncFolder;

QString FolderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

// The "-journal" companion goes too; errors are ignored, since this is cleanup after a failure and
// either file may not exist.
void RemoveQuietly(const QString& path) {
    ::unlink(Native(path).constData());
    ::unlink(Native(path + QStringLiteral("-journal")).constData());
}

// Byte for byte, into the work file `out` (empty, owner-only), flushed to
// the disk. 0 or errno.
int CopyFile(const QString& source, int out) {
    // O_CLOEXEC keeps the descriptor from leaking into programs the process starts.
    const int in = ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            // A read interrupted by a signal is retried rather than taken as a failure.
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        // write may take fewer bytes than asked, so each chunk is written in a loop; a zero return
        // counts as EIO, so the loop cannot spin forever.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error = put < 0 ? errno : EIO;
                break;
            }
            done += put;
        }
        if (error)
            break;
    }
    // Synced only when every byte was written, so the copy checked and renamed later is the one on
    // the disk.
    if (!error && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    return error;
}

// Inner quotes are doubled for SQL: a"b becomes "a""b".
QString QuotedName(QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

}  // namespace

void DatabaseMaintenance::SetStepHook(std::function<void(Step)> hook) { StepHook<Step>::Set(std::move(hook)); }

bool DatabaseMaintenance::SameFolder(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    // canonicalFilePath is empty for a path that does not exist; then cleaned absolute paths are
    // compared, so "/a/b/" and "/a/./b" both give "/a/b".
    const QString canonicalFirst = first.canonicalFilePath();
    const QString canonicalSecond = second.canonicalFilePath();
    if (!canonicalFirst.isEmpty() && !canonicalSecond.isEmpty())
        return canonicalFirst == canonicalSecond;
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

bool DatabaseMaintenance::Vacuum() { return db_.SQLExecute(QStringLiteral("VACUUM")); }

std::optional<QMap<QString, qint64>> DatabaseMaintenance::Fingerprint(Database& db, QString* problem) {
    // Takes the connection's own message for failures the engine reported.
    const auto failed = [&]() -> std::optional<QMap<QString, qint64>> {
        *problem = db.ErrorMessage();
        return std::nullopt;
    };
    std::unique_ptr<RecordSet> check = db.SQLSelect(QStringLiteral("PRAGMA quick_check"));
    if (!check)
        return failed();
    // quick_check returns a single "ok" row when it finds nothing wrong; any other first row, or
    // none, counts as damage.
    if (check->IsEOF() || check->IdxField(1).StringValue() != QLatin1String("ok")) {
        *problem = QStringLiteral("The database file is damaged.");
        return std::nullopt;
    }
    std::unique_ptr<RecordSet> tables =
        db.SQLSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?"), {QStringLiteral("table")});
    if (!tables)
        return failed();
    QStringList names;
    for (; !tables->IsEOF(); tables->MoveNext())
        names.append(tables->IdxField(1).StringValue());
    QMap<QString, qint64> rows;
    for (const QString& name : std::as_const(names)) {
        std::unique_ptr<RecordSet> count = db.SQLSelect(QStringLiteral("SELECT count(*) FROM ") + QuotedName(name));
        if (!count || count->IsEOF())
            return failed();
        // QMap keeps names sorted, so the comparison with `expected` matches table sets and counts
        // whatever order the tables were read in.
        rows.insert(name, count->IdxField(1).IntegerValue());
    }
    return rows;
}

bool DatabaseMaintenance::CopyChecked(const QString& source, const LockedWorkFile& work,
                                      const QMap<QString, qint64>& expected, int* errorCode, QString* problem) {
    // A failed write removes the work name; the descriptor itself stays with LockedWorkFile.
    if (const int error = CopyFile(source, work.Fd())) {
        RemoveQuietly(work.Path());
        *errorCode = error;
        *problem = FileSystem::ErrorText(error);
        return false;
    }
    Database copy;
    copy.SetDatabaseFile(work.Path());
    // Opened with the live database's key, so a copy that does not open with that key fails the
    // check.
    copy.SetEncryptionKey(db_.EncryptionKey());
    std::optional<QMap<QString, qint64>> found;
    if (copy.Connect())
        found = Fingerprint(copy, problem);
    else
        *problem = copy.ErrorMessage();
    // Taken while the connection is still open, so it is this copy's code.
    const int engineCode = copy.ErrorCode();
    copy.Close();
    if (!found || *found != expected) {
        RemoveQuietly(work.Path());
        *errorCode = engineCode != 0 ? engineCode : EIO;
        if (found)
            *problem = QStringLiteral("The copy does not hold the same rows as the database.");
        return false;
    }
    StepHook<Step>::Reached(Step::CopyWritten);
    return true;
}

bool DatabaseMaintenance::Backup(const QString& target, int* errorCode, QString* problem) {
    *errorCode = 0;
    const std::optional<QMap<QString, qint64>> expected = Fingerprint(db_, problem);
    if (!expected) {
        *errorCode = db_.ErrorCode() != 0 ? db_.ErrorCode() : EIO;
        return false;
    }
    // Backup passes no BeforePlacing step: it writes no journal.
    if (!CopyInPlace(db_.DatabaseFile(), target, *expected, {}, errorCode, problem))
        return false;
    StepHook<Step>::Reached(Step::Placed);
    return true;
}

bool DatabaseMaintenance::CopyInPlace(const QString& source, const QString& target,
                                      const QMap<QString, qint64>& expected, const BeforePlacing& beforePlacing,
                                      int* errorCode, QString* problem) {
    WorkFileRecord record(SupPrefs::WorkFileRecordName());
    // Locked from before it has its name until it has the target's or is
    // gone: a second copy's start meanwhile leaves it alone.
    LockedWorkFile work;
    if (!record.NewWorkFile(target, &work, problem)) {
        *errorCode = errno != 0 ? errno : EIO;
        return false;
    }
    const QString name = work.Path();
    // Forget runs on every return, success included, since by then the work name has been renamed
    // to the target or removed.
    const auto forget = qScopeGuard([&] { record.Forget(name); });
    if (!CopyChecked(source, work, expected, errorCode, problem))
        return false;
    // Move passes its journal note here, so the journal names the checked work file just before
    // the rename.
    if (beforePlacing && !beforePlacing(name)) {
        *errorCode = EIO;
        RemoveQuietly(name);
        return false;
    }
    // The work file lies in the target's folder, so rename stays within one file system and swaps
    // the target in one step.
    if (::rename(Native(name).constData(), Native(target).constData()) != 0) {
        *errorCode = errno;
        *problem = FileSystem::ErrorText(errno);
        RemoveQuietly(name);
        return false;
    }
    // Syncing the folder makes the new name survive a crash.
    SyncFolder(FolderOf(target));
    return true;
}

bool DatabaseMaintenance::Reconnect(const QString& file) {
    db_.SetDatabaseFile(file);
    return db_.Connect();  // with the key it had, which Close keeps
}

DatabaseMaintenance::MoveResult DatabaseMaintenance::Move(const QString& target, const std::function<bool()>& placed,
                                                          QString* problem) {
    const QString file = db_.DatabaseFile();
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    // The database is refused when missing, when `target` is the database itself, or when `target`
    // lies in the database's folder.
    if (canonicalFile.isEmpty() || canonicalFile == QFileInfo(target).canonicalFilePath() ||
        SameFolder(FolderOf(file), FolderOf(target))) {
        *problem = QStringLiteral("The database is already in that folder.");
        return MoveResult::Failed;
    }
    const std::optional<MoveJournal::FileId> sourceId = MoveJournal::FileId::Of(canonicalFile);
    // On failure the connection is still open, so Failed leaves the database as it was.
    if (!sourceId) {
        *problem = FileSystem::ErrorText(errno);
        return MoveResult::Failed;
    }
    const std::optional<QMap<QString, qint64>> expected = Fingerprint(db_, problem);
    if (!expected)
        return MoveResult::Failed;
    // The file is copied only after the connection is closed, so the bytes copied are the ones the
    // fingerprint just counted.
    db_.Close();
    StepHook<Step>::Reached(Step::Closed);

    // Before a second copy of the file is made, the journal says which
    // two names it will have, so that a start after a kill keeps the one
    // the stored location names and removes the other.
    MoveJournal journal(SupPrefs::MoveJournalName());
    const auto note = [&](const QString& copy) {
        const std::optional<MoveJournal::FileId> copyId = MoveJournal::FileId::Of(copy);
        if (!copyId) {
            *problem = FileSystem::ErrorText(errno);
            return false;
        }
        QString detail;
        if (!journal.Note({canonicalFile, *sourceId, target, *copyId, FolderOf(file), FolderOf(target)}, &detail)) {
            *problem = QStringLiteral(
                           "The move cannot be noted beside the preferences file (%1); the database "
                           "stays where it was.")
                           .arg(detail);
            return false;
        }
        StepHook<Step>::Reached(Step::Noted);
        return true;
    };
    // Ends the journal, then reconnects the old file: Failed when that works, Disconnected when
    // nothing can be connected.
    const auto giveUp = [&]() {
        journal.End();
        if (Reconnect(file))
            return MoveResult::Failed;
        return MoveResult::Disconnected;
    };
    // On one file system a second name for the same file is the copy, made
    // where nothing is (a link never replaces a file); elsewhere, or over a
    // file the user agreed to replace, the bytes are copied and checked.
    const bool targetFree = !QFileInfo::exists(target) && !QFileInfo(target).isSymLink();
    struct stat targetFolder {};
    // Hard links work only within one device, so the target folder's st_dev must equal the
    // source's.
    const bool linkable = targetFree && ::stat(Native(FolderOf(target)).constData(), &targetFolder) == 0 &&
                          targetFolder.st_dev == sourceId->device;
    // For a link the copy is the source file itself, so the journal notes the source's identity as
    // the copy's.
    if (linkable && !note(canonicalFile))
        return giveUp();
    // When link fails, the bytes are copied instead, and CopyInPlace notes again with the work
    // file's name.
    const bool linked = linkable && ::link(Native(canonicalFile).constData(), Native(target).constData()) == 0;
    if (linked) {
        StepHook<Step>::Reached(Step::CopyWritten);
        SyncFolder(FolderOf(target));
    } else {
        int errorCode = 0;
        if (!CopyInPlace(canonicalFile, target, *expected, note, &errorCode, problem))
            return giveUp();
    }
    StepHook<Step>::Reached(Step::Placed);

    // The old file is still whole: go back to it and forget the new one.
    const auto undo = [&]() {
        db_.Close();
        // The target is removed unless it resolves to the old file itself; a hard link is removed
        // regardless, since that leaves the old name intact.
        if (QFileInfo(target).canonicalFilePath() != canonicalFile || linked)
            RemoveQuietly(target);
        SyncFolder(FolderOf(target));
        return giveUp();
    };
    // Any failure from here on reaches undo, which removes the new file and goes back to the old
    // one.
    if (!Reconnect(target)) {
        *problem = db_.ErrorMessage();
        return undo();
    }
    if (placed && !placed()) {
        *problem = SupPrefs::NotStoredText(QStringLiteral("The new location")) +
                   QStringLiteral("; the database stays where it was.");
        return undo();
    }
    StepHook<Step>::Reached(Step::Stored);
    // A failed unlink does not undo the move: the result is still Moved, and `problem` names the
    // old file that stayed.
    if (::unlink(Native(canonicalFile).constData()) != 0)
        *problem =
            QStringLiteral("The old file %1 could not be removed: %2").arg(canonicalFile, FileSystem::ErrorText(errno));
    SyncFolder(FolderOf(canonicalFile));
    StepHook<Step>::Reached(Step::OldRemoved);
    // The journal ends only after the old name is gone and its folder synced.
    journal.End();
    return MoveResult::Moved;
}
