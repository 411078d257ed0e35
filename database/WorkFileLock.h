#pragma once

#include <QString>

// A work file is locked (flock) by the run that works in it from its
// creation until it is renamed into place or given up, so that a second
// copy of the program starting meanwhile leaves it alone
// (`Database::RemoveWorkFiles` skips a locked file). A killed run's lock dies
// with it.
class WorkFileLock {
public:
    WorkFileLock() = default;
    WorkFileLock(const WorkFileLock&) = delete;
    WorkFileLock& operator=(const WorkFileLock&) = delete;
    ~WorkFileLock();

    // False when the file is missing, is a link, or another run holds it.
    [[nodiscard]] bool Take(const QString& path);
    void Release();

private:
    int fd_ = -1;
};
