#include "database/WorkFileRecord.h"

#include "database/Database.h"
#include "platform/PrivateSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace {

constexpr int kNameAttempts = 16;

bool IsLowerHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

// The work names earlier versions gave the files written beside the
// preferences, which a kill could leave behind: "." and six letters of
// both cases (the preferences and the record, written through QSaveFile)
// or "." and 12 to 16 hexadecimal digits (the move's note, a random 64-bit
// number). A name a user gives a copy ("backup", "old", "1") has neither.
bool IsEarlierWorkNameOf(const QString& entry, const QString& name) {
    if (entry.size() <= name.size() + 1 || !entry.startsWith(name) || entry.at(name.size()) != u'.')
        return false;
    const QStringView rest = QStringView(entry).mid(name.size() + 1);
    const auto count = [rest](auto test) { return std::count_if(rest.begin(), rest.end(), test); };
    const auto lower = count([](QChar c) { return c >= u'a' && c <= u'z'; });
    const auto upper = count([](QChar c) { return c >= u'A' && c <= u'Z'; });
    const bool letters = rest.size() == 6 && lower > 0 && upper > 0 && lower + upper == 6;
    const bool digits = rest.size() >= 12 && rest.size() <= 16 && count(IsLowerHexDigit) == rest.size();
    return letters || digits;
}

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
    // Beside a link's target, which may be in a folder of the user's, only
    // the present form is looked for.
    struct Target {
        QString file;
        bool earlierForms;
    };
    QList<Target> targets;
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        targets.append({file, true});
        // A file kept elsewhere behind a link is written beside where it leads.
        const QFileInfo info(file);
        if (info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            targets.append({canonical.isEmpty() ? info.symLinkTarget() : canonical, false});
        }
    }
    bool ok = true;
    for (const Target& target : std::as_const(targets)) {
        const QFileInfo info(target.file);
        const QString name = info.fileName();
        // Every name looked at, not a pattern: a name may hold "*" or "[".
        const QStringList found = QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : found) {
            const bool earlier = target.earlierForms && IsEarlierWorkNameOf(entry, name);
            if (!earlier && !PrivateSaveFile::IsWorkNameOf(entry, name))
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
