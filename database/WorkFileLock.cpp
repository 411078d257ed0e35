/*
 * Holds an exclusive, non-blocking flock on one work file through its open descriptor; closing the
 * descriptor in Release or in the destructor drops the lock.
 */
#include "database/WorkFileLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

WorkFileLock::~WorkFileLock() { Release(); }

bool WorkFileLock::Take(const QString& path) {
    Release();
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0)
        return true;
    Release();
    return false;
}

void WorkFileLock::Release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
