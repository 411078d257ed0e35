#pragma once

#include <QString>

// Keeps every other running copy of the program off one database: an
// exclusive lock (flock) on the folder that really holds the database file,
// links resolved, so that two copies reach the same lock whatever
// preferences folder or path each started from. A folder holds one database
// (its name is fixed), so the folder stands for the file, and it can be
// locked before the file exists and in a folder nobody may write to. The
// lock dies with its process, so a killed copy leaves none behind.
class DatabaseLock {
public:
    enum class Result {
        Taken,   // this copy holds it now
        Busy,    // another running copy holds it
        Failed,  // the folder cannot be opened or locked at all (see Problem())
    };

    DatabaseLock() = default;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    DatabaseLock(DatabaseLock&& other) noexcept;
    DatabaseLock& operator=(DatabaseLock&& other) noexcept;
    ~DatabaseLock();

    // Locks the folder of `databaseFile`; a lock held before is let go,
    // whatever the result. Taking the folder this lock already holds keeps it.
    [[nodiscard]] Result Take(const QString& databaseFile);
    void Release();
    bool Holds() const { return fd_ >= 0; }
    // The folder held, canonical; "" when none.
    QString Folder() const { return folder_; }
    QString Problem() const { return problem_; }

    // The folder whose lock stands for `databaseFile`.
    static QString FolderFor(const QString& databaseFile);

private:
    int fd_ = -1;
    QString folder_;
    QString problem_;
};
