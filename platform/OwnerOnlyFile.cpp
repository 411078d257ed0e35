/*
 * Opens the name read-only once and works only on that descriptor: fstat decides whether the file
 * is a regular one others can reach and belongs to this user, and fchmod narrows that same file to
 * its owner bits. When the open fails, a stat of the name decides whether the failure matters.
 */
#include "platform/OwnerOnlyFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

OwnerOnlyFile::Result OwnerOnlyFile::Make(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    // Not blocking: a pipe at the name must not stop the start.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Kept before stat, which may overwrite errno.
        const int error = errno;
        struct stat named {};
        // A name that is gone, not a regular file or owner-only already needs nothing, so the
        // failed open is no refusal then.
        if (::stat(native.constData(), &named) != 0 || !S_ISREG(named.st_mode) || (named.st_mode & kOthersBits) == 0)
            return Result::Unchanged;
        *problem = ErrorText(error);
        return Result::Refused;
    }
    struct stat opened {};
    Result result = Result::Unchanged;
    if (::fstat(fd, &opened) != 0) {
        *problem = ErrorText(errno);
        result = Result::Refused;
    } else if (!S_ISREG(opened.st_mode) || (opened.st_mode & kOthersBits) == 0) {
        result = Result::Unchanged;
    } else if (opened.st_uid != ::geteuid()) {
        *problem = QStringLiteral("it belongs to another user");
        result = Result::Refused;
    } else if (::fchmod(fd, opened.st_mode & S_IRWXU) != 0) {
        *problem = ErrorText(errno);
        result = Result::Refused;
    } else {
        // Only the owner bits of the old mode stay: 0644 becomes 0600.
        result = Result::Changed;
    }
    ::close(fd);
    return result;
}
