#pragma once

#include <QString>

#include <sys/stat.h>

// The permission bits of a file, e.g. 0600.
inline unsigned FileMode(const QString& path) {
    struct stat info {};
    if (stat(path.toLocal8Bit().constData(), &info) != 0)
        return 07777;
    return info.st_mode & 07777;
}
