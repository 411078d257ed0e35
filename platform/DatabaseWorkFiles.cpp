// Database: the program's work files beside a database, and their removal
// after a killed run.
#include "platform/Database.h"

#include "platform/DatabaseSupport.h"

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

// Overwrites a work file left by an interrupted operation (a decrypting
// export is the whole database in the clear), then removes it. Anything but
// a regular file is not ours and stays, and so does a file that a running
// copy of the program still works in. Only a file of ours that stays
// behind is a failure.
bool removeWorkFile(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == EISDIR)
            return true;
    } else {
        struct stat opened {};
        struct stat named {};
        const bool ours = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                          ::lstat(native.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
                          named.st_ino == opened.st_ino;
        // Locked, or renamed into place before the lock was had: not ours to touch.
        if (!ours) {
            ::close(fd);
            return true;
        }
        overwrite(fd, opened.st_size);
        const bool removed = ::unlink(native.constData()) == 0 || errno == ENOENT;
        const QString reason = removed ? QString() : systemError();
        ::close(fd);
        if (removed)
            return true;
        *problem = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return true;
    *problem = QStringLiteral("%1: %2").arg(path, systemError());
    return false;
}

// A running copy of the program works in it now.
bool inUse(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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

QStringList Database::WorkFiles(const QString& path) {
    QStringList files;
    for (const QString& file : workFilesWithoutJournals(path))
        files << file << file + QLatin1String(kJournalSuffix);
    return files;
}

bool Database::RemoveWorkFiles(const QString& path, QString* problem) {
    bool ok = true;
    for (const QString& file : workFilesWithoutJournals(path))
        ok = removeWorkFileAndJournal(file, problem) && ok;
    return ok;
}

bool Database::RemoveWorkFile(const QString& file, QString* problem) { return removeWorkFileAndJournal(file, problem); }

QString Database::ConversionWorkFile(const QString& path) {
    return QFileInfo(path).absolutePath() + u'/' + QLatin1String(kConversionName);
}

QStringList Database::workFilesWithoutJournals(const QString& path) {
    QStringList bases{path};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != path)
        bases.append(canonical);  // re-keying works beside the real file of a link
    QStringList files;
    for (const QString& base : std::as_const(bases)) {
        for (const char* suffix : {kRekeySuffix, kNewSuffix})
            files.append(base + QLatin1String(suffix));
        if (!files.contains(ConversionWorkFile(base)))
            files.append(ConversionWorkFile(base));
    }
    return files;
}
