// Database: the program's work files beside a database, and their removal
// after a killed run.
#include "database/Database.h"

#include "database/DatabaseSupport.h"
#include "platform/LockedWorkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

using namespace DatabaseSupport;

namespace {

// The older-layout converter builds the new database under this name in the database's folder.
const char kConversionName[] = "Brindlecove Passwords.db temp";
const char kJournalSuffix[] = "-journal";

void overwrite(int fd, off_t size) {
    static const char zeros[65536] = {};
    off_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, zeros, static_cast<size_t>(std::min<off_t>(left, off_t(sizeof zeros))));
        if (written <= 0)
            return;  // as far as it goes: removing the file is what counts
        left -= written;
    }
    ::fdatasync(fd);
}

// Only a regular file with no other name can be a work file of ours. A
// link, a pipe, a device, a folder, or a file that also has another name is
// someone else's and stays: opening a pipe would block the start, and
// overwriting a file with another name would wipe that one too.
bool ourKind(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool unlinkWorkFile(const QByteArray& native, const QString& path, QString* problem) {
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return true;
    *problem = QStringLiteral("%1: %2").arg(path, systemError());
    return false;
}

// Overwrites a work file left by an interrupted operation (a decrypting
// export is the whole database in the clear), then removes it. What is not
// of our kind stays, and so does a file that a running copy of the program
// still works in. Only a file of ours that stays behind is a failure.
bool removeWorkFile(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0 || !ourKind(named))
        return true;
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // One we may not write to any more is removed all the same, if it is still the file looked at.
        struct stat again {};
        if (errno == ENOENT || ::lstat(native.constData(), &again) != 0 || !ourKind(again) || !sameFile(again, named))
            return true;
        return unlinkWorkFile(native, path, problem);
    }
    struct stat opened {};
    struct stat current {};
    // Locked, or renamed into place before the lock was had (the name now
    // leads elsewhere): not ours to touch.
    const bool ours = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ourKind(opened) &&
                      ::lstat(native.constData(), &current) == 0 && sameFile(current, opened);
    if (!ours) {
        ::close(fd);
        return true;
    }
    overwrite(fd, opened.st_size);
    const bool removed = unlinkWorkFile(native, path, problem);
    ::close(fd);
    return removed;
}

// A running copy of the program works in it now.
bool inUse(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// The journal goes with its work file, and stays while the work file is in use.
bool removeWorkFileAndJournal(const QString& path, QString* problem) {
    if (inUse(path))
        return true;
    const bool file = removeWorkFile(path, problem);
    const bool journal = removeWorkFile(path + QLatin1String(kJournalSuffix), problem);
    return file && journal;
}

}  // namespace

bool Database::RemoveWorkFiles(const QString& path, QString* problem) {
    QStringList bases{path};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != path)
        bases.append(canonical);  // re-keying works beside the real file of a link
    bool ok = true;
    QStringList conversions;
    for (const QString& base : std::as_const(bases)) {
        ok = RemoveWorkFilesBeside(base, problem) && ok;
        if (!conversions.contains(ConversionWorkFile(base)))
            conversions.append(ConversionWorkFile(base));
    }
    for (const QString& conversion : std::as_const(conversions))
        ok = removeWorkFileAndJournal(conversion, problem) && ok;
    return ok;
}

bool Database::RemoveWorkFilesBeside(const QString& file, QString* problem) {
    const QFileInfo info(file);
    const QString name = info.fileName();
    const QString folder = info.absolutePath() + u'/';
    // Every name looked at, not a pattern: a name may hold "*" or "[".
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList workFiles;
    for (const QString& entry : entries) {
        // A work file's journal is the work file's, and goes with it.
        QString work = entry;
        if (work.endsWith(QLatin1String(kJournalSuffix)))
            work.chop(qsizetype(sizeof kJournalSuffix) - 1);
        if (LockedWorkFile::IsWorkNameOf(work, name) && !workFiles.contains(folder + work))
            workFiles.append(folder + work);
    }
    bool ok = true;
    for (const QString& work : std::as_const(workFiles))
        ok = removeWorkFileAndJournal(work, problem) && ok;
    return ok;
}

bool Database::RemoveWorkFile(const QString& file, QString* problem) { return removeWorkFileAndJournal(file, problem); }

QString Database::ConversionWorkFile(const QString& path) {
    return QFileInfo(path).absolutePath() + u'/' + QLatin1String(kConversionName);
}
