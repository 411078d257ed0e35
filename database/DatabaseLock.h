#pragma once

#include <QString>

// Keeps every other running copy of the program off one database. It holds
// two locks, both open-file-description locks (fcntl), which die with the
// process, which a stopped process keeps, and which network file systems
// honour:
// - the name: a lock file of this user (mode 0600) beside the database, in
//   the folder that really holds it (links resolved), so that two copies
//   reach the same lock whatever preferences folder, symbolic link or bind
//   mount each came by, and before the database file exists;
// - the file itself, so that a second name for it (a hard link in another
//   folder) is refused like the first.
// Only the owner can open either: a lock on anything other users may read
// (the folder, a database file others may read) is one they could take and
// keep the owner out with.
//
// The locks sit far from the bytes the database engine locks in the same
// file (at 1 GiB), so the two never meet. This lock's descriptor on the
// database file is closed only while the engine has no connection to that
// file: closing any descriptor of a file drops the process's engine locks on it.
class DatabaseLock {
public:
    enum class Result {
        Taken,   // this copy holds it now
        Busy,    // another running copy holds it
        Failed,  // neither lock can be taken at all (see Problem())
    };

    DatabaseLock() = default;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    DatabaseLock(DatabaseLock&& other) noexcept;
    DatabaseLock& operator=(DatabaseLock&& other) noexcept;
    ~DatabaseLock();

    // Locks the name `databaseFile` and, when it is there, the file; a lock
    // held before is let go, whatever the result, unless it is the lock of
    // that same name, which is kept. `holder` marks the lock for another
    // start that finds it busy (see BusyWithHolder); "" marks nothing.
    // Taken when at least one of the two is held; one that cannot be taken
    // (a foreign file at the lock file's name, a file this user may not
    // write) leaves Problem() set.
    [[nodiscard]] Result Take(const QString& databaseFile, const QString& holder = QString());
    // Just before the program opens the file at `databaseFile`, which may
    // be another file since Take (made, given a new key, moved): the file
    // lock moves on to it, and Busy means another running copy has it.
    [[nodiscard]] Result Follow(const QString& databaseFile);
    // After a move: the name lock of `target` (taken on the new folder)
    // becomes this lock's, marked as this lock is; this lock's file lock
    // stays, having followed the file.
    void TakeNameFrom(DatabaseLock&& target);
    // Lets both go; the lock file goes too.
    void Release();
    bool Holds() const { return nameFd_ >= 0 || fileFd_ >= 0; }
    // After Busy: whether the copy holding the lock took it with the same
    // `holder` as this one.
    bool BusyWithHolder() const { return busyWithHolder_; }
    QString Problem() const { return problem_; }

    // The lock file that stands for the name `databaseFile`.
    static QString LockFileFor(const QString& databaseFile);
    // Tests: every lock attempt fails with `error` (0: none), as on a file
    // system without locks.
    static void SetLockErrorForTests(int error);

private:
    Result takeName(const QString& lockFile);
    Result lockAndMark(int fd);
    void closeName();
    void closeFile();

    int nameFd_ = -1;
    QString lockFile_;
    int fileFd_ = -1;
    quint64 fileDevice_ = 0;
    quint64 fileInode_ = 0;
    QString holder_;
    bool busyWithHolder_ = false;
    QString problem_;
};
