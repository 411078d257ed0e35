/*
 * Forks a child at construction and talks to it over two close-on-exec pipes. Run sends one byte
 * and reads one back, which is '1' only when the child ran work and work returned true. If the
 * switch to the requested user fails, the child answers '0' without calling work. Kill, which the
 * destructor also calls, ends and reaps the child.
 */
#include "support/OtherProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

OtherProcess::OtherProcess(const std::function<bool()>& work, uid_t uid) {
    int request[2];
    int answer[2];
    // With no pipes, pid_ stays -1, so Run returns false and Kill does nothing.
    if (::pipe2(request, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(request[1]);
        ::close(answer[0]);
        // Groups are dropped and the group id is set before the user id, because after setresuid
        // the process may no longer change them. The current effective user skips the switch.
        const bool user = uid == ::geteuid() || (::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
                                                 ::setresuid(uid, uid, uid) == 0);
        char byte = 0;
        // The loop ends when the parent closes its request end, at which point read returns 0.
        while (::read(request[0], &byte, 1) == 1) {
            byte = user && work() ? '1' : '0';
            if (::write(answer[1], &byte, 1) != 1)
                break;
        }
        // The test has let go: what was taken is kept until the kill.
        for (;;)
            ::pause();
    }
    ::close(request[0]);
    ::close(answer[1]);
    request_ = request[1];
    answer_ = answer[0];
}

OtherProcess::~OtherProcess() {
    Kill();
    if (request_ >= 0)
        ::close(request_);
    if (answer_ >= 0)
        ::close(answer_);
}

bool OtherProcess::Run() {
    char byte = 'r';
    // Each Run blocks until the child answers. A failed write or read, for example after Kill,
    // gives false.
    return pid_ > 0 && ::write(request_, &byte, 1) == 1 && ::read(answer_, &byte, 1) == 1 && byte == '1';
}

void OtherProcess::Kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool OtherProcess::LockEverythingReadable(const QByteArray& path) {
    // The descriptor is left open, because closing it would drop the fcntl process lock.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A length of zero from offset 0 covers the whole file, including bytes past its current end.
    struct flock whole {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    // Each lock is tried without waiting, and only after the previous one succeeded; any refusal
    // returns false.
    return ::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::fcntl(fd, F_SETLK, &whole) == 0 &&
           ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}
