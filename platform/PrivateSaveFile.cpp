#include "platform/PrivateSaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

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

PrivateSaveFile::Outcome PrivateSaveFile::Open() {
    if (IsLink(path_))
        return Outcome::Link;
    // The work file is made in the chosen folder, never beside a link's
    // target. Without a name it vanishes with the process if the program is
    // killed before the commit; where the file system cannot make one, it
    // is named now.
    if (!work_.CreateUnnamed(QFileInfo(path_).absolutePath()) && !giveName())
        return Outcome::Failed;
    return Outcome::Done;
}

bool PrivateSaveFile::Write(const QByteArray& bytes) { return work_.Fd() >= 0 && WriteAll(work_.Fd(), bytes); }

PrivateSaveFile::Outcome PrivateSaveFile::Commit() {
    if (work_.Fd() < 0 || ::fsync(work_.Fd()) != 0 || (work_.Path().isEmpty() && !giveName())) {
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
    const QString work = work_.Path();
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(path_).constData()) != 0) {
        discard();
        return Outcome::Failed;
    }
    if (forget_)
        forget_(work);
    // Closed (and unlocked) only now that the work name is gone.
    return work_.Release() ? Outcome::Done : Outcome::Failed;
}

// The work file takes a fresh work name, noted first where a note is kept.
bool PrivateSaveFile::giveName() { return work_.Name(path_, note_, forget_); }

void PrivateSaveFile::discard() {
    // The caller may still name the error that stopped the save.
    const int error = errno;
    const QString work = work_.Path();
    if (!work.isEmpty()) {
        ::unlink(QFile::encodeName(work).constData());
        if (forget_)
            forget_(work);
    }
    work_.Release();
    errno = error;
}
