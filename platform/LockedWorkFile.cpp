#include "platform/LockedWorkFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

const QLatin1String kWorkNameMark(".work-");
constexpr int kWorkNameDigits = 16;
constexpr int kWorkNameAttempts = 100;

std::function<void(LockedWorkFile::Step, const QString&)>& WorkFileStepHook() {
    static std::function<void(LockedWorkFile::Step, const QString&)> hook;
    return hook;
}

bool& UnnamedFilesAllowed() {
    static bool allowed = true;
    return allowed;
}

void Reached(LockedWorkFile::Step step, const QString& name) {
    if (WorkFileStepHook())
        WorkFileStepHook()(step, name);
}

// What follows a target's name in each of its work names: ".work-" and 16
// lower-case hexadecimal digits, as WorkNameFor makes them.
bool IsWorkNameSuffix(QStringView text) {
    if (text.size() != kWorkNameMark.size() + kWorkNameDigits || !text.startsWith(kWorkNameMark))
        return false;
    for (const QChar c : text.mid(kWorkNameMark.size())) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

}  // namespace

void LockedWorkFile::SetStepHook(std::function<void(Step, const QString&)> hook) {
    WorkFileStepHook() = std::move(hook);
}

void LockedWorkFile::SetUnnamedFilesForTests(bool allowed) { UnnamedFilesAllowed() = allowed; }

LockedWorkFile::~LockedWorkFile() { Release(); }

bool LockedWorkFile::CreateUnnamed(const QString& folder) {
    Release();
    if (!UnnamedFilesAllowed()) {
        errno = EOPNOTSUPP;
        return false;
    }
    fd_ = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return false;
    // No other process can reach a file without a name, so the lock is had;
    // where the file system has no locks, no clean-up can take one either
    // and every clean-up passes the file by.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // Owner-only whatever the umask, before a byte is written.
    ::fchmod(fd_, 0600);
    return true;
}

bool LockedWorkFile::Name(const QString& target, const NoteName& note, const ForgetName& forget) {
    for (int attempt = 0; attempt < kWorkNameAttempts; ++attempt) {
        const QString name = WorkNameFor(target);
        if (note && !note(name))
            return false;
        if (TakeName(name))
            return true;
        const int error = errno;
        if (forget)
            forget(name);
        errno = error;
        if (error != EEXIST && error != EAGAIN)
            return false;
    }
    return false;
}

bool LockedWorkFile::Create(const QString& target, const NoteName& note, const ForgetName& forget) {
    // Made in the folder of the name, never beside a link's target.
    static_cast<void>(CreateUnnamed(QFileInfo(target).absolutePath()));
    return Name(target, note, forget);
}

bool LockedWorkFile::CreateAt(const QString& path) {
    static_cast<void>(CreateUnnamed(QFileInfo(path).absolutePath()));
    for (int attempt = 0; attempt < kWorkNameAttempts; ++attempt) {
        if (TakeName(path))
            return true;
        if (errno != EAGAIN)
            break;
    }
    Release();
    return false;
}

// The file takes `name`; linkat and O_EXCL never replace anything there.
bool LockedWorkFile::TakeName(const QString& name) {
    if (fd_ < 0)
        return MakeAtName(name);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    path_ = name;
    Reached(Step::Named, name);
    return true;
}

// Made at its name and locked at once. A clean-up that opened the empty
// file before the lock was had holds it (the lock fails) or has removed it
// (the name leads elsewhere or nowhere): the file is then the clean-up's to
// remove, and EAGAIN sends the caller to another name, or to this one again.
bool LockedWorkFile::MakeAtName(const QString& name) {
    const QByteArray native = QFile::encodeName(name);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    Reached(Step::MadeUnlocked, name);
    struct stat opened {};
    struct stat named {};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    if (!locked || ::fstat(fd, &opened) != 0 || ::lstat(native.constData(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        ::close(fd);
        errno = EAGAIN;
        return false;
    }
    ::fchmod(fd, 0600);
    fd_ = fd;
    path_ = name;
    Reached(Step::Named, name);
    return true;
}

bool LockedWorkFile::Release() {
    // The caller may still name the error that brought it here.
    const int error = errno;
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    path_.clear();
    errno = error;
    return closed;
}

QString LockedWorkFile::WorkNameFor(const QString& target) {
    const quint64 value = QRandomGenerator::system()->generate64();
    return target + kWorkNameMark + QString::number(value, 16).rightJustified(kWorkNameDigits, u'0');
}

bool LockedWorkFile::IsWorkNameOf(const QString& path, const QString& target) {
    return !target.isEmpty() && path.startsWith(target) && IsWorkNameSuffix(QStringView(path).mid(target.size()));
}

bool LockedWorkFile::HasWorkNameForm(const QString& path) {
    const qsizetype suffix = kWorkNameMark.size() + kWorkNameDigits;
    // "/" and at least one character of the target's name before the suffix.
    return path.startsWith(u'/') && path.size() > suffix + 1 && IsWorkNameSuffix(QStringView(path).right(suffix));
}
