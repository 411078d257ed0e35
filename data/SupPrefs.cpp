#include "data/SupPrefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

#include <utility>
#include <vector>

#include <sys/stat.h>
#include <cerrno>

namespace SupPrefs {
namespace {

QString overrideFolder;
QString overrideFileName;

using PrefLine = std::pair<QString, QString>;  // key, value; a line without "=" keeps its text as key

QString ExecutableBaseName() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("brindlecove-passwords");
    name.remove(QStringLiteral(".EXE"));
    name.remove(QStringLiteral(".exe"));
    name.remove(QStringLiteral(".Debug"));
    return name;
}

QString PathBesidePrefs(const QString& suffix) {
    const QString folder = PrefsFolder();
    if (folder.isEmpty())
        return QString();
    const QString name = overrideFileName.isEmpty() ? ExecutableBaseName() : overrideFileName;
    return folder + name + suffix;
}

QString PrefFilePath() { return PathBesidePrefs(QStringLiteral(".prefs")); }

bool ReadLines(const QString& path, QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd())
        lines << in.readLine();
    return true;
}

// The key is the text before the first "=", the value all that follows it,
// so a value may itself hold "=" (a folder name can).
PrefLine SplitLine(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {line, QString()};
    return {line.left(eq), line.mid(eq + 1)};
}

bool HasKey(const QStringList& lines, const QString& key) {
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('=')) && SplitLine(line).first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One line per key: a line end inside the value would split it in two.
QString OneLine(QString value) {
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    return value;
}

// The lines a change starts from: none when there is no file yet.
bool ReadForChange(const QString& path, QStringList& lines) {
    if (path.isEmpty())
        return false;
    return !QFileInfo::exists(path) || ReadLines(path, lines);
}

// QSaveFile writes a work file beside the real file (a link's target when
// the preferences file is a link, so the link stays), flushes it to the disk
// and renames it over the old one only when every line was written.
bool WriteLines(const QString& path, const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses (full, or over a size
    // limit) fails here and the commit is never made; a buffered write
    // would fail only in the commit's flush, unseen.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size() ||
        !file.commit())
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Every folder made on the way, parents included, is owner-only whatever the
// umask: a world-writable parent would let another user swap the folder
// holding the preferences and the database. Folders already there are left
// as they are.
bool MakeOwnerOnlyPath(const QString& folder) {
    const QString whole = QDir::cleanPath(QDir(folder).absolutePath());
    QString path;
    for (const QString& part : whole.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        // mkdir's mode loses what the umask takes away, never gains.
        if (::mkdir(native.constData(), 0700) == 0)
            ::chmod(native.constData(), 0700);
        else if (errno != EEXIST)
            return false;
    }
    return QFileInfo(whole).isDir();
}

}  // namespace

void SetLocationOverride(const QString& folder, const QString& fileName) {
    overrideFolder = folder;
    if (!overrideFolder.isEmpty() && !overrideFolder.endsWith(QLatin1Char('/')))
        overrideFolder += QLatin1Char('/');
    overrideFileName = fileName;
}

QString PrefsFolder() {
    QString folder = overrideFolder;
    if (folder.isEmpty()) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (config.isEmpty())
            return QString();
        folder = config + QStringLiteral("/Brindlecove/");
    }
    if (!QDir(folder).exists() && !MakeOwnerOnlyPath(folder))
        return QString();
    return folder;
}

QString GetPref(const QString& key) {
    const QString path = PrefFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    QStringList lines;
    if (!ReadLines(path, lines))
        return QString();
    for (const QString& line : std::as_const(lines)) {
        const PrefLine pref = SplitLine(line);
        if (pref.first.compare(key, Qt::CaseInsensitive) == 0)
            return pref.second;
    }
    return QString();
}

bool PutPref(const QString& key, const QString& givenValue) {
    const QString path = PrefFilePath();
    QStringList lines;
    if (!ReadForChange(path, lines))
        return false;
    const QString value = OneLine(givenValue);
    for (QString& line : lines) {
        // A line without "=" is kept as it stands and never taken for the key.
        if (!line.contains(QLatin1Char('=')))
            continue;
        const PrefLine pref = SplitLine(line);
        if (pref.first.compare(key, Qt::CaseInsensitive) == 0) {
            line = pref.first + QLatin1Char('=') + value;
            return WriteLines(path, lines);
        }
    }
    lines << key + QLatin1Char('=') + value;
    return WriteLines(path, lines);
}

bool PutMissingPrefs(const QList<std::pair<QString, QString>>& defaults) {
    const QString path = PrefFilePath();
    QStringList lines;
    if (!ReadForChange(path, lines))
        return false;
    bool added = false;
    for (const auto& [key, value] : defaults) {
        if (HasKey(lines, key))
            continue;
        lines << key + QLatin1Char('=') + OneLine(value);
        added = true;
    }
    return !added || WriteLines(path, lines);
}

bool PrefIsTrue(const QString& key) { return GetPref(key).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

bool PutPrefBool(const QString& key, bool value) {
    return PutPref(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

QString WorkFileRecordName() { return PathBesidePrefs(QStringLiteral(".workfiles")); }

QString PrefFileName() {
    const QString path = PrefFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace SupPrefs
