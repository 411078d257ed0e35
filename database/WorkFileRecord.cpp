#include "database/WorkFileRecord.h"

#include "database/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr int kNameAttempts = 16;
const QLatin1String kWorkMark(".work-");
constexpr int kRandomDigits = 16;

QString RandomPart() {
    const quint64 value = QRandomGenerator::system()->generate64();
    return QString::number(value, 16).rightJustified(kRandomDigits, u'0');
}

// A name this program makes: a target's absolute path, ".work-" and 16
// hexadecimal digits. The record is a file of the user's like any other, so whatever
// else it lists is not ours to remove.
bool HasWorkFileForm(const QString& path) {
    static const QRegularExpression form(QStringLiteral("^/.+\\.work-[0-9a-f]{16}$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return form.match(path).hasMatch();
}

}  // namespace

QString WorkFileRecord::NewWorkFile(const QString& target, QString* problem) {
    QString work;
    for (int attempt = 0; attempt < kNameAttempts && work.isEmpty(); ++attempt) {
        const QString candidate = target + kWorkMark + RandomPart();
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            work = candidate;
    }
    if (work.isEmpty()) {
        *problem = QStringLiteral("No free name for a work file beside %1.").arg(target);
        return QString();
    }
    QStringList files = Read();
    files.append(work);
    if (!Write(files)) {
        *problem = QStringLiteral("The work file cannot be noted in %1.").arg(recordFile_);
        return QString();
    }
    return work;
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
        if (!HasWorkFileForm(file))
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
    QSaveFile file(recordFile_);
    // Unbuffered: a refused write must stop the commit (see SupPrefs).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size())
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.commit();
}
