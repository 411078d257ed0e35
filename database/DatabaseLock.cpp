#include "database/DatabaseLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The byte whose write lock is the lock, in the lock file and in the
// database file alike. The engine locks bytes from 1 GiB to 1 GiB + 512 of
// the database file; everything here stays clear of them and below 2 GiB,
// where every network file system can lock.
constexpr off_t kLockByte = 0x50000000;
// A holder marks itself with a read lock on one byte of this range after
// the lock byte, chosen by its name: read locks of two copies with the same
// name do not clash, and one start can ask whether the holder has its name.
constexpr off_t kMarkBytes = off_t(1) << 28;

int& LockErrorForTests() {
    static int error = 0;
    return error;
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

off_t MarkByte(const QString& holder) {
    const QByteArray digest = QCryptographicHash::hash(holder.toUtf8(), QCryptographicHash::Sha256);
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(digest[i]);
    return kLockByte + 1 + off_t(value % quint32(kMarkBytes));
}

// 0, or the reason the lock cannot be had: EAGAIN when another holds it.
int SetLock(int fd, short type, off_t start) {
    if (const int error = LockErrorForTests())
        return error;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    return errno == EACCES ? EAGAIN : errno;
}

// The kind of lock (F_RDLCK, F_WRLCK) another open file holds on the byte
// at `start`; F_UNLCK for none.
short LockElsewhere(int fd, off_t start) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 ? lock.l_type : F_UNLCK;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still leads to the file open at `fd`: a copy letting the
// lock go removes the file, and one that opened it just before holds a lock
// on a file nobody else will find.
bool NameLeadsTo(const QString& path, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           SameFile(opened, named);
}

}  // namespace

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept { *this = std::move(other); }

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
    if (this != &other) {
        Release();
        nameFd_ = std::exchange(other.nameFd_, -1);
        lockFile_ = std::move(other.lockFile_);
        fileFd_ = std::exchange(other.fileFd_, -1);
        fileDevice_ = other.fileDevice_;
        fileInode_ = other.fileInode_;
        holder_ = std::move(other.holder_);
        busyWithHolder_ = other.busyWithHolder_;
        problem_ = std::move(other.problem_);
    }
    return *this;
}

DatabaseLock::~DatabaseLock() { Release(); }

void DatabaseLock::SetLockErrorForTests(int error) { LockErrorForTests() = error; }

QString DatabaseLock::LockFileFor(const QString& databaseFile) {
    const QFileInfo file(databaseFile);
    QString folder;
    QString name = file.fileName();
    const QString canonicalFile = file.canonicalFilePath();
    if (!canonicalFile.isEmpty()) {
        folder = QFileInfo(canonicalFile).absolutePath();
        name = QFileInfo(canonicalFile).fileName();
    } else {
        folder = QFileInfo(file.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            folder = QDir::cleanPath(file.absolutePath());
    }
    return QDir(folder).filePath(u'.' + name + QStringLiteral(".lock"));
}

DatabaseLock::Result DatabaseLock::Take(const QString& databaseFile, const QString& holder) {
    const QString lockFile = LockFileFor(databaseFile);
    if (nameFd_ < 0 || lockFile != lockFile_ || holder != holder_)
        Release();
    holder_ = holder;
    busyWithHolder_ = false;
    problem_.clear();
    if (nameFd_ < 0 && takeName(lockFile) == Result::Busy)
        return Result::Busy;
    const QString nameProblem = std::exchange(problem_, QString());
    if (Follow(databaseFile) == Result::Busy) {
        Release();
        return Result::Busy;
    }
    if (!nameProblem.isEmpty())
        problem_ = nameProblem;
    return Holds() ? Result::Taken : Result::Failed;
}

DatabaseLock::Result DatabaseLock::takeName(const QString& lockFile) {
    const QByteArray native = QFile::encodeName(lockFile);
    // A lock file removed by the copy that let it go, just as this one
    // opened it, is opened again; the number of rounds only bounds a race.
    for (int round = 0; round < 16; ++round) {
        // Not through a link, and without waiting on whatever else may sit
        // at the name in a folder others can write to. Made here or found.
        constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        bool made = true;
        int fd = ::open(native.constData(), kFlags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(native.constData(), kFlags);
            if (fd < 0 && errno == ENOENT)
                continue;
        }
        if (fd < 0) {
            problem_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(lockFile), SystemError(errno));
            return Result::Failed;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
            ::close(fd);
            problem_ = QStringLiteral("%1 is not a lock file of this user.").arg(QDir::toNativeSeparators(lockFile));
            return Result::Failed;
        }
        const Result result = lockAndMark(fd);
        if (result != Result::Taken) {
            // One made for a lock that cannot be had is not left behind.
            if (made && result == Result::Failed)
                ::unlink(native.constData());
            ::close(fd);
            if (result == Result::Failed)
                problem_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(lockFile), problem_);
            return result;
        }
        if (NameLeadsTo(lockFile, fd)) {
            nameFd_ = fd;
            lockFile_ = lockFile;
            return Result::Taken;
        }
        ::close(fd);
    }
    problem_ = QStringLiteral("%1 keeps changing.").arg(QDir::toNativeSeparators(lockFile));
    return Result::Failed;
}

// The mark first, so that whoever finds the lock byte taken finds the
// holder's mark too.
DatabaseLock::Result DatabaseLock::lockAndMark(int fd) {
    const off_t mark = MarkByte(holder_);
    int error = holder_.isEmpty() ? 0 : SetLock(fd, F_RDLCK, mark);
    if (error == 0)
        error = SetLock(fd, F_WRLCK, kLockByte);
    if (error == 0)
        return Result::Taken;
    if (error == EAGAIN) {
        // A copy of the program holds the lock byte with a write lock; a
        // read lock there is another user's, who may read the file, and
        // keeps nobody out.
        if (LockElsewhere(fd, kLockByte) == F_RDLCK) {
            problem_ = QStringLiteral("another user holds a lock on it");
            return Result::Failed;
        }
        busyWithHolder_ = !holder_.isEmpty() && LockElsewhere(fd, mark) != F_UNLCK;
        return Result::Busy;
    }
    problem_ = SystemError(error);
    return Result::Failed;
}

DatabaseLock::Result DatabaseLock::Follow(const QString& databaseFile) {
    const QByteArray native = QFile::encodeName(databaseFile);
    struct stat named {};
    if (::stat(native.constData(), &named) != 0) {
        // Nothing there (yet): nothing to lock.
        closeFile();
        return Result::Taken;
    }
    if (fileFd_ >= 0 && named.st_dev == fileDevice_ && named.st_ino == fileInode_)
        return Result::Taken;
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = fd < 0 ? errno : EINVAL;
        if (fd >= 0)
            ::close(fd);
        closeFile();
        problem_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(databaseFile), SystemError(error));
        return Result::Failed;
    }
    const Result result = lockAndMark(fd);
    if (result != Result::Taken) {
        ::close(fd);
        if (result == Result::Failed) {
            closeFile();
            problem_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(databaseFile), problem_);
        }
        return result;
    }
    closeFile();
    fileFd_ = fd;
    fileDevice_ = info.st_dev;
    fileInode_ = info.st_ino;
    return Result::Taken;
}

void DatabaseLock::TakeNameFrom(DatabaseLock&& target) {
    closeName();
    nameFd_ = std::exchange(target.nameFd_, -1);
    lockFile_ = std::move(target.lockFile_);
    target.Release();
    if (nameFd_ >= 0 && !holder_.isEmpty())
        static_cast<void>(SetLock(nameFd_, F_RDLCK, MarkByte(holder_)));
}

void DatabaseLock::Release() {
    closeName();
    closeFile();
}

void DatabaseLock::closeName() {
    if (nameFd_ < 0)
        return;
    // Removed while still held, so that nobody takes a lock on a file that
    // is on its way out; one put at the name by somebody else stays.
    if (NameLeadsTo(lockFile_, nameFd_))
        ::unlink(QFile::encodeName(lockFile_).constData());
    ::close(nameFd_);
    nameFd_ = -1;
    lockFile_.clear();
}

void DatabaseLock::closeFile() {
    if (fileFd_ >= 0)
        ::close(fileFd_);
    fileFd_ = -1;
    fileDevice_ = 0;
    fileInode_ = 0;
}
