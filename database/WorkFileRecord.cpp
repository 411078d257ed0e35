#include "database/WorkFileRecord.h"

#include "database/Database.h"
#include "platform/LockedWorkFile.h"
#include "platform/PrivateSaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

bool WorkFileRecord::NewWorkFile(const QString& target, LockedWorkFile* file, QString* problem) {
    bool noted = true;
    const auto note = [&](const QString& name) { return noted = Note(name); };
    const auto forget = [this](const QString& name) { Forget(name); };
    if (file->Create(target, note, forget))
        return true;
    const int error = errno;
    *problem = noted ? QStringLiteral("Cannot create a work file beside %1: %2")
                           .arg(target, QString::fromLocal8Bit(std::strerror(error)))
                     : QStringLiteral("The work file cannot be noted in %1.").arg(recordFile_);
    errno = error;
    return false;
}

bool WorkFileRecord::Note(const QString& workFile) {
    QStringList files = Read();
    files.append(workFile);
    return Write(files);
}

void WorkFileRecord::Forget(const QString& workFile) {
    QStringList files = Read();
    if (files.removeAll(workFile) == 0)
        return;
    if (files.isEmpty())
        QFile::remove(recordFile_);
    else
        Write(files);
}

bool WorkFileRecord::RemoveLeftovers(const QString& recordFile, QString* problem) {
    WorkFileRecord record(recordFile);
    QStringList stay;
    bool ok = true;
    for (const QString& file : record.Read()) {
        // The record is a file of the user's like any other, so whatever
        // else it lists is not ours to remove.
        if (!LockedWorkFile::HasWorkNameForm(file))
            continue;  // dropped from the record, the file left alone
        QString reason;
        if (!Database::RemoveWorkFile(file, &reason)) {
            ok = false;
            *problem = reason;
        }
        // Still there: one that could not be removed, or one a running copy
        // works in now, which the start after a kill of that copy removes.
        const QFileInfo left(file);
        if (left.exists() || left.isSymLink())
            stay.append(file);
    }
    if (!stay.isEmpty()) {
        if (!record.Write(stay)) {
            *problem = recordFile;
            return false;
        }
        return ok;
    }
    if (QFileInfo::exists(recordFile) && !QFile::remove(recordFile)) {
        *problem = recordFile;
        return false;
    }
    return ok;
}

bool WorkFileRecord::RemoveBeside(const QStringList& files, QString* problem) {
    bool ok = true;
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        ok = Database::RemoveWorkFilesBeside(file, problem) && ok;
        // A file kept elsewhere behind a link is written beside where it leads.
        const QFileInfo info(file);
        if (info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            ok = Database::RemoveWorkFilesBeside(canonical.isEmpty() ? info.symLinkTarget() : canonical, problem) && ok;
        }
    }
    return ok;
}

QStringList WorkFileRecord::Read() const {
    QFile file(recordFile_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            files.append(QFile::decodeName(QByteArray::fromPercentEncoding(line)));
    }
    return files;
}

bool WorkFileRecord::Write(const QStringList& files) const {
    QByteArray text;
    // One line each, whatever characters the folder's name holds.
    for (const QString& path : files)
        text += QFile::encodeName(path).toPercentEncoding("/") + '\n';
    PrivateSaveFile file(recordFile_);
    return file.Open() == PrivateSaveFile::Outcome::Done && file.Write(text) &&
           file.Commit() == PrivateSaveFile::Outcome::Done;
}
