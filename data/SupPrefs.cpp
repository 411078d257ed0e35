#include "data/SupPrefs.h"

#include "database/WorkFileRecord.h"
#include "platform/PrivateSaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <cerrno>

namespace SupPrefs {
namespace {

QString overrideFolder;
QString overrideFileName;

// One line of the file, seen in the text read (nothing copied). A line
// without "=" keeps its whole text as key and is never changed or taken for
// a key by a write.
struct PrefLine {
    QStringView line;
    QStringView key;
    QStringView value;
    bool hasEquals = false;
};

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

// The key is the text before the first "=", the value all that follows it,
// so a value may itself hold "=" (a folder name can).
PrefLine SplitLine(QStringView line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {line, line, QStringView(), false};
    return {line, line.left(eq), line.mid(eq + 1), true};
}

// Tells a file from the one read before: a write of ours renames a new file
// into place, an editor may rewrite it where it is.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The file as last read, split once. Every preference read of a start is
// answered from here: a file with one very long line took seconds to read
// and split again at each of them. It is read again when the file is
// another (written by this program, or by hand) or the store points elsewhere.
struct ReadFile {
    QString path;
    FileIdentity identity;
    QString text;                 // decoded once; the lines below are views into it
    std::vector<PrefLine> prefs;  // one per line
};

std::optional<ReadFile>& LastRead() {
    static std::optional<ReadFile> lastRead;
    return lastRead;
}

// The file at `path`, read when it is not the one read last; nullptr when
// there is none (*missing then true) or it cannot be read.
const ReadFile* Read(const QString& path, bool* missing) {
    *missing = false;
    std::optional<ReadFile>& lastRead = LastRead();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        *missing = errno == ENOENT || errno == ENOTDIR;
        lastRead.reset();
        return nullptr;
    }
    const FileIdentity identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    if (lastRead && lastRead->path == path && lastRead->identity == identity)
        return &*lastRead;
    lastRead.reset();
    QFile file(path);
    if (!S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly))
        return nullptr;
    // Decoded at once and never copied: a long line read piece by piece, or
    // cut out of the text, is copied over and over.
    lastRead = ReadFile{path, identity, QString::fromUtf8(file.readAll()), {}};
    QStringView text = lastRead->text;
    if (text.startsWith(QChar::ByteOrderMark))
        text = text.mid(1);
    std::vector<PrefLine>& prefs = lastRead->prefs;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        QStringView line = end < 0 ? text : text.left(end);
        text = end < 0 ? QStringView() : text.mid(end + 1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        prefs.push_back(SplitLine(line));
    }
    return &*lastRead;
}

// One line per key: a line end inside the value would split it in two.
QString OneLine(QString value) {
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    return value;
}

// The lines a change starts from (none when there is no file yet), with
// the text they are views into, held for as long as the change needs them.
struct Change {
    QString text;
    std::vector<PrefLine> prefs;
};

std::optional<Change> ReadForChange(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    bool missing = false;
    const ReadFile* file = Read(path, &missing);
    if (!file)
        return missing ? std::optional<Change>(Change{}) : std::nullopt;
    return Change{file->text, file->prefs};
}

// The file a write goes to: the preferences file, or the file a link at its
// name leads to (made there when missing), so that the link stays.
QString WrittenFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// Written whole: a work file beside the real file, flushed to the disk and
// renamed over the old one only when every line was written (see
// PrivateSaveFile, whose work names the next start's clean-up knows).
bool WriteLines(const QString& path, const std::vector<PrefLine>& prefs) {
    qsizetype size = 0;
    for (const PrefLine& pref : prefs)
        size += pref.line.size() * 3 + 1;
    QByteArray text;
    text.reserve(size);
    for (const PrefLine& pref : prefs) {
        text += pref.line.toUtf8();
        text += '\n';
    }
    PrivateSaveFile file(WrittenFile(path));
    // A write the disk refuses (full, or over a size limit) fails here, and
    // the rename is never made.
    return file.Open() == PrivateSaveFile::Outcome::Done && file.Write(text) &&
           file.Commit() == PrivateSaveFile::Outcome::Done;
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
    if (path.isEmpty())
        return QString();
    bool missing = false;
    const ReadFile* file = Read(path, &missing);
    if (!file)
        return QString();
    for (const PrefLine& pref : file->prefs) {
        if (pref.key.compare(key, Qt::CaseInsensitive) == 0)
            return pref.value.toString();
    }
    return QString();
}

bool PutPref(const QString& key, const QString& value) { return PutPrefs({{key, value}}); }

bool PutPrefs(const QList<std::pair<QString, QString>>& values) {
    const QString path = PrefFilePath();
    std::optional<Change> change = ReadForChange(path);
    if (!change)
        return false;
    std::vector<PrefLine>& prefs = change->prefs;
    QStringList changed;  // the new lines, which the views below see
    changed.reserve(values.size());
    for (const auto& [key, value] : values) {
        changed << OneLine(value);
        const auto line = std::find_if(prefs.begin(), prefs.end(), [&key = key](const PrefLine& pref) {
            return pref.hasEquals && pref.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        // A line changed keeps its key's letters as they were.
        changed.last().prepend((line == prefs.end() ? key : line->key.toString()) + QLatin1Char('='));
        if (line == prefs.end())
            prefs.push_back(SplitLine(changed.last()));
        else
            *line = SplitLine(changed.last());
    }
    return WriteLines(path, prefs);
}

bool PutMissingPrefs(const QList<std::pair<QString, QString>>& defaults) {
    const QString path = PrefFilePath();
    std::optional<Change> change = ReadForChange(path);
    if (!change)
        return false;
    std::vector<PrefLine>& prefs = change->prefs;
    QStringList added;  // the new lines, which the views below see
    added.reserve(defaults.size());
    const size_t before = prefs.size();
    for (const auto& [key, value] : defaults) {
        const bool there = std::any_of(prefs.begin(), prefs.end(), [&key = key](const PrefLine& pref) {
            return pref.hasEquals && pref.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (there)
            continue;
        added << key + QLatin1Char('=') + OneLine(value);
        prefs.push_back(SplitLine(added.last()));
    }
    return prefs.size() == before || WriteLines(path, prefs);
}

bool PrefIsTrue(const QString& key) { return GetPref(key).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

bool PutPrefBool(const QString& key, bool value) { return PutPref(key, BoolText(value)); }

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString NotStoredText(const QString& what) {
    return QStringLiteral("%1 cannot be stored in the preferences file %2")
        .arg(what, QDir::toNativeSeparators(PrefFilePath()));
}

QString WorkFileRecordName() { return PathBesidePrefs(QStringLiteral(".workfiles")); }

QString MoveJournalName() { return PathBesidePrefs(QStringLiteral(".move")); }

bool RemoveStaleWorkFiles(QString* problem) {
    return WorkFileRecord::RemoveBeside({PrefFilePath(), MoveJournalName(), WorkFileRecordName()}, problem);
}

QString PrefFileName() {
    const QString path = PrefFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace SupPrefs
