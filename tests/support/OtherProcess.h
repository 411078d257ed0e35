#pragma once

#include <QByteArray>

#include <sys/types.h>
#include <unistd.h>

#include <functional>

// A process of its own (as another user when asked, which needs the
// superuser), forked at once: make it before the test takes any lock or
// opens any connection, so that it inherits none. Each Run() has it do
// `work` once and answer whether that worked; it keeps whatever `work` took
// (locks, open files) until it is killed. `work` runs in a forked copy of
// the test, where none of the test's other threads run.
class OtherProcess {
public:
    explicit OtherProcess(const std::function<bool()>& work, uid_t uid = ::geteuid());
    ~OtherProcess();
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    [[nodiscard]] bool Run();
    // For `work`: every lock a user who may read `path` (a file or folder)
    // can take on it: flock and fcntl (process and open-file-description
    // locks), shared. System calls only.
    static bool LockEverythingReadable(const QByteArray& path);
    pid_t Pid() const { return pid_; }
    void Kill();

private:
    pid_t pid_ = -1;
    int request_ = -1;
    int answer_ = -1;
};
