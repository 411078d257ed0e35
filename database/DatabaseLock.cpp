#include "database/DatabaseLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), folder_(std::move(other.folder_)), problem_(std::move(other.problem_)) {}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::move(other.folder_);
        problem_ = std::move(other.problem_);
    }
    return *this;
}

DatabaseLock::~DatabaseLock() { Release(); }

QString DatabaseLock::FolderFor(const QString& databaseFile) {
    const QFileInfo file(databaseFile);
    const QString canonicalFile = file.canonicalFilePath();
    if (!canonicalFile.isEmpty())
        return QFileInfo(canonicalFile).absolutePath();
    const QString canonicalFolder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return canonicalFolder.isEmpty() ? QDir::cleanPath(file.absolutePath()) : canonicalFolder;
}

DatabaseLock::Result DatabaseLock::Take(const QString& databaseFile) {
    const QString folder = FolderFor(databaseFile);
    if (Holds() && folder == folder_)
        return Result::Taken;
    Release();
    problem_.clear();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        problem_ = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::Busy;
        problem_ = QString::fromLocal8Bit(std::strerror(error));
        return Result::Failed;
    }
    fd_ = fd;
    folder_ = folder;
    return Result::Taken;
}

void DatabaseLock::Release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    folder_.clear();
}
