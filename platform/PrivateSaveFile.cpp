#include "platform/PrivateSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace {

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

}  // namespace

PrivateSaveFile::PrivateSaveFile(const QString& path) : path_(path) {}

PrivateSaveFile::~PrivateSaveFile() { discard(); }

bool PrivateSaveFile::IsLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

PrivateSaveFile::Outcome PrivateSaveFile::Open() {
    if (IsLink(path_))
        return Outcome::Link;
    // The work file is made in the chosen folder, never beside a link's
    // target. Without a name it vanishes with the process if the program is
    // killed before the commit; where the file system cannot do that, a
    // named one made with O_EXCL (so nothing planted there is followed).
    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        QByteArray work = QFile::encodeName(path_) + ".XXXXXX";
        fd_ = ::mkostemp(work.data(), O_CLOEXEC);
        if (fd_ < 0)
            return Outcome::Failed;
        work_ = QFile::decodeName(work);
    }
    // Owner-only whatever the umask, before a byte is written.
    ::fchmod(fd_, 0600);
    return Outcome::Done;
}

bool PrivateSaveFile::Write(const QByteArray& bytes) { return fd_ >= 0 && WriteAll(fd_, bytes); }

PrivateSaveFile::Outcome PrivateSaveFile::Commit() {
    if (fd_ < 0 || ::fsync(fd_) != 0 || (work_.isEmpty() && !giveName())) {
        discard();
        return Outcome::Failed;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) {
        discard();
        return Outcome::Failed;
    }
    // A link planted while the text was written is left alone. One planted
    // after this look is replaced by rename(), which never writes through a
    // link at its destination (in a sticky folder it fails instead).
    if (IsLink(path_)) {
        discard();
        return Outcome::Link;
    }
    if (::rename(QFile::encodeName(work_).constData(), QFile::encodeName(path_).constData()) != 0) {
        discard();
        return Outcome::Failed;
    }
    work_.clear();
    return Outcome::Done;
}

// A file without a name is linked in under a fresh work name; linkat never
// replaces anything that is there.
bool PrivateSaveFile::giveName() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString work = path_ + QLatin1Char('.') + QString::number(QRandomGenerator::system()->generate64(), 36);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(work).constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            work_ = work;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void PrivateSaveFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!work_.isEmpty()) {
        ::unlink(QFile::encodeName(work_).constData());
        work_.clear();
    }
}
