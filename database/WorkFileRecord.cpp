#include "database/WorkFileRecord.h"

#include "database/Database.h"
#include "platform/PrivateSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kNameAttempts = 16;

}  // namespace

QString WorkFileRecord::NewWorkFile(const QString& target, QString* problem) {
    QString work;
    for (int attempt = 0; attempt < kNameAttempts && work.isEmpty(); ++attempt) {
        const QString candidate = PrivateSaveFile::WorkNameFor(target);
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            work = candidate;
    }
    if (work.isEmpty()) {
        *problem = QStringLiteral("No free name for a work file beside %1.").arg(target);
        return QString();
    }
    if (!Note(work)) {
        *problem = QStringLiteral("The work file cannot be noted in %1.").arg(recordFile_);
        return QString();
    }
    return work;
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
    for (const QString& file : record.Read()) {
        // The record is a file of the user's like any other, so whatever
        // else it lists is not ours to remove.
        if (!PrivateSaveFile::HasWorkNameForm(file))
            continue;  // dropped from the record, the file left alone
        QString reason;
        if (!Database::RemoveWorkFile(file, &reason)) {
            stay.append(file);
            *problem = reason;
        }
    }
    if (!stay.isEmpty()) {
        record.Write(stay);
        return false;
    }
    if (QFileInfo::exists(recordFile) && !QFile::remove(recordFile)) {
        *problem = recordFile;
        return false;
    }
    return true;
}

bool WorkFileRecord::RemoveBeside(const QStringList& files, QString* problem) {
    QStringList targets;
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        targets.append(file);
        // A file kept elsewhere behind a link is written beside where it leads.
        const QFileInfo info(file);
        if (info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            targets.append(canonical.isEmpty() ? info.symLinkTarget() : canonical);
        }
    }
    bool ok = true;
    for (const QString& target : std::as_const(targets)) {
        const QFileInfo info(target);
        const QString name = info.fileName();
        // Every name looked at, not a pattern: a name may hold "*" or "[".
        const QStringList found = QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : found) {
            if (!PrivateSaveFile::IsWorkNameOf(entry, name))
                continue;
            ok = Database::RemoveWorkFile(info.absolutePath() + u'/' + entry, problem) && ok;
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
