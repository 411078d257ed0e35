#include "data/MoveJournal.h"

#include "data/DatabaseMaintenance.h"
#include "data/FileSystem.h"
#include "database/DatabaseLock.h"
#include "platform/PrivateSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

using FileSystem::Native;

QByteArray IdText(const MoveJournal::FileId& id) {
    return QByteArray::number(quint64(id.device)) + ':' + QByteArray::number(quint64(id.inode));
}

std::optional<MoveJournal::FileId> IdFromText(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(':');
    bool deviceOk = false;
    bool inodeOk = false;
    if (parts.size() != 2)
        return std::nullopt;
    const MoveJournal::FileId id{dev_t(parts[0].toULongLong(&deviceOk)), ino_t(parts[1].toULongLong(&inodeOk))};
    if (!deviceOk || !inodeOk)
        return std::nullopt;
    return id;
}

// One "key=value" line each, the value percent-encoded, so that any
// character a folder's name holds stays on its line.
QByteArray Line(const char* key, const QByteArray& value) { return key + ('=' + value.toPercentEncoding("/:")) + '\n'; }

QByteArray PathValue(const QString& path) { return Native(path); }

// Removes the copy of the database a killed move left under `name`, when
// the name still leads to the file the move made or left there.
bool RemoveCopy(const QString& name, const MoveJournal::FileId& expected, QString* problem) {
    const std::optional<MoveJournal::FileId> found = MoveJournal::FileId::Of(name);
    struct stat info {};
    if (!found || !(*found == expected) || ::lstat(Native(name).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;  // gone, or something else is there now: not the move's
    if (::unlink(Native(name).constData()) != 0 && errno != ENOENT) {
        *problem = QStringLiteral("%1: %2").arg(name, FileSystem::ErrorText(errno));
        return false;
    }
    FileSystem::SyncFolder(QFileInfo(name).absolutePath());
    return true;
}

}  // namespace

std::optional<MoveJournal::FileId> MoveJournal::FileId::Of(const QString& path) {
    struct stat info {};
    if (::lstat(Native(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

bool MoveJournal::Note(const Move& move, QString* problem) {
    const QByteArray text = Line("source", PathValue(move.source)) + Line("sourceId", IdText(move.sourceId)) +
                            Line("target", PathValue(move.target)) + Line("placedId", IdText(move.placedId)) +
                            Line("oldFolder", PathValue(move.oldFolder)) + Line("newFolder", PathValue(move.newFolder));
    // Written whole beside the note (flushed, and renamed over it): a kill
    // leaves the note before or the note after, never half, and the next
    // start removes the work file.
    PrivateSaveFile file(journalFile_);
    const PrivateSaveFile::Outcome opened = file.Open();
    if (opened == PrivateSaveFile::Outcome::Link) {
        *problem = QStringLiteral("%1 is a symbolic link").arg(journalFile_);
        return false;
    }
    const int openError = errno;
    if (opened != PrivateSaveFile::Outcome::Done) {
        *problem = QStringLiteral("%1: %2").arg(journalFile_, FileSystem::ErrorText(openError));
        return false;
    }
    const bool written = file.Write(text);
    const int writeError = errno;
    const PrivateSaveFile::Outcome committed = written ? file.Commit() : PrivateSaveFile::Outcome::Failed;
    const int commitError = errno;
    if (committed != PrivateSaveFile::Outcome::Done) {
        *problem =
            committed == PrivateSaveFile::Outcome::Link
                ? QStringLiteral("%1 is a symbolic link").arg(journalFile_)
                : QStringLiteral("%1: %2").arg(journalFile_, FileSystem::ErrorText(written ? commitError : writeError));
        return false;
    }
    FileSystem::SyncFolder(QFileInfo(journalFile_).absolutePath());
    return true;
}

void MoveJournal::End() {
    if (::unlink(Native(journalFile_).constData()) == 0)
        FileSystem::SyncFolder(QFileInfo(journalFile_).absolutePath());
}

std::optional<MoveJournal::Move> MoveJournal::Read(const QString& journalFile) {
    QFile file(journalFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(line.left(eq), QByteArray::fromPercentEncoding(line.mid(eq + 1)));
    }
    const std::optional<FileId> sourceId = IdFromText(values.value("sourceId"));
    const std::optional<FileId> placedId = IdFromText(values.value("placedId"));
    Move move{QFile::decodeName(values.value("source")),    sourceId.value_or(FileId{}),
              QFile::decodeName(values.value("target")),    placedId.value_or(FileId{}),
              QFile::decodeName(values.value("oldFolder")), QFile::decodeName(values.value("newFolder"))};
    if (!sourceId || !placedId || move.source.isEmpty() || move.target.isEmpty() || move.oldFolder.isEmpty() ||
        move.newFolder.isEmpty())
        return std::nullopt;
    return move;
}

bool MoveJournal::Settle(const QString& journalFile, const QString& location, QString* problem) {
    if (!QFileInfo::exists(journalFile))
        return true;
    MoveJournal journal(journalFile);
    const std::optional<Move> move = Read(journalFile);
    if (!move) {
        journal.End();  // nothing in it this program wrote: nothing to act on
        return true;
    }
    // The stored location is the move's outcome: it names the new folder
    // only once the file is whole there, and the old file goes only after.
    const bool moved = DatabaseMaintenance::SameFolder(location, move->newFolder);
    if (!moved && !DatabaseMaintenance::SameFolder(location, move->oldFolder)) {
        journal.End();  // the location was changed since: neither name is the move's to settle
        return true;
    }
    const QString& keep = moved ? move->target : move->source;
    const FileId keepId = moved ? move->placedId : move->sourceId;
    const QString& other = moved ? move->source : move->target;
    const FileId otherId = moved ? move->sourceId : move->placedId;
    // Without the file that stays in its place, the other may be the only
    // copy left: it stays too.
    const std::optional<FileId> kept = FileId::Of(keep);
    if (!kept || !(*kept == keepId)) {
        journal.End();
        return true;
    }
    // A copy of its own that another running copy of the program holds as
    // its database stays until it lets go. (A second name of the file this
    // start holds needs no lock of its own.)
    DatabaseLock otherLock;
    if (!(otherId == keepId) && otherLock.Take(other) == DatabaseLock::Result::Busy)
        return true;
    if (!RemoveCopy(other, otherId, problem))
        return false;
    journal.End();
    return true;
}
