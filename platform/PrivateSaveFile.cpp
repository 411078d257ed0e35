#include "platform/PrivateSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

const QLatin1String kWorkMark(".work-");
constexpr int kWorkDigits = 16;
constexpr int kNameAttempts = 100;

std::function<void(PrivateSaveFile::Step, const QString&)>& StepHook() {
    static std::function<void(PrivateSaveFile::Step, const QString&)> hook;
    return hook;
}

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

// What follows a target's name in each of its work names: ".work-" and 16
// lower-case hexadecimal digits, as WorkNameFor makes them.
bool IsWorkSuffix(QStringView text) {
    if (text.size() != kWorkMark.size() + kWorkDigits || !text.startsWith(kWorkMark))
        return false;
    for (const QChar c : text.mid(kWorkMark.size())) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

}  // namespace

void PrivateSaveFile::SetStepHook(std::function<void(Step, const QString&)> hook) { StepHook() = std::move(hook); }

PrivateSaveFile::PrivateSaveFile(const QString& path) : path_(path) {}

PrivateSaveFile::~PrivateSaveFile() { discard(); }

void PrivateSaveFile::NoteWorkFile(std::function<bool(const QString&)> note,
                                   std::function<void(const QString&)> forget) {
    note_ = std::move(note);
    forget_ = std::move(forget);
}

bool PrivateSaveFile::IsLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QString PrivateSaveFile::WorkNameFor(const QString& target) {
    const quint64 value = QRandomGenerator::system()->generate64();
    return target + kWorkMark + QString::number(value, 16).rightJustified(kWorkDigits, u'0');
}

bool PrivateSaveFile::IsWorkNameOf(const QString& path, const QString& target) {
    return !target.isEmpty() && path.startsWith(target) && IsWorkSuffix(QStringView(path).mid(target.size()));
}

bool PrivateSaveFile::HasWorkNameForm(const QString& path) {
    const qsizetype suffix = kWorkMark.size() + kWorkDigits;
    // "/" and at least one character of the target's name before the suffix.
    return path.startsWith(u'/') && path.size() > suffix + 1 && IsWorkSuffix(QStringView(path).right(suffix));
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
    for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
        const QString work = WorkNameFor(path_);
        if (!noteName(work))
            return Outcome::Failed;
        fd_ = ::open(QFile::encodeName(work).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            work_ = work;
            break;
        }
        const int error = errno;
        if (forget_)
            forget_(work);
        if (error != EEXIST)
            return Outcome::Failed;
    }
    if (fd_ < 0)
        return Outcome::Failed;
    // Held until the rename: a second copy's clean-up passes a locked file by.
    ::flock(fd_, LOCK_EX | LOCK_NB);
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
    if (StepHook())
        StepHook()(Step::Named, path_);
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
    if (forget_)
        forget_(work_);
    work_.clear();
    // Closed (and unlocked) only now that the work name is gone.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed ? Outcome::Done : Outcome::Failed;
}

bool PrivateSaveFile::noteName(const QString& work) { return !note_ || note_(work); }

// A file without a name is linked in under a fresh work name; linkat never
// replaces anything that is there.
bool PrivateSaveFile::giveName() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString work = WorkNameFor(path_);
        if (!noteName(work))
            return false;
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(work).constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            work_ = work;
            return true;
        }
        const int error = errno;
        if (forget_)
            forget_(work);
        if (error != EEXIST)
            return false;
    }
    return false;
}

void PrivateSaveFile::discard() {
    // The caller may still name the error that stopped the save.
    const int error = errno;
    if (!work_.isEmpty()) {
        ::unlink(QFile::encodeName(work_).constData());
        if (forget_)
            forget_(work_);
        work_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    errno = error;
}
