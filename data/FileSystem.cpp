/*
 * Wraps system calls: QFile path encoding, strerror text, and an fsync of a folder.
 */
#include "data/FileSystem.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <cstring>

namespace FileSystem {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void SyncFolder(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened, nothing is done, and the fsync result is not returned.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace FileSystem
