/*
 * Makes the folder and sets its mode to owner read and search. It then clears this thread's
 * capabilities for overriding file modes. The destructor turns those capabilities back on, where
 * they are still permitted, and adds owner write. Refuses checks the result by actually creating a
 * probe file.
 */
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Turns the superuser's power to read and write past file modes off or back
// on for this thread; nothing changes for other users.
void OverrideFileModes(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    // Only the first data word is changed, since both capability numbers are below 32.
    const __u32 mask = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);
    if (on)
        data[0].effective |= data[0].permitted & mask;
    else
        data[0].effective &= ~mask;
    // A failed capset is ignored, and the capabilities stay as they were.
    syscall(SYS_capset, &header, data);
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : path_(path) {
    QDir().mkpath(path_);
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    OverrideFileModes(false);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    OverrideFileModes(true);
    // The mode is set to 0700 whatever it was before.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool ReadOnlyFolder::Refuses() const {
    const QByteArray probe = QFile::encodeName(path_ + QStringLiteral("/.write-probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Any failure to create the file counts as refusing. On success the probe is removed, so the
    // folder is left unchanged.
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.constData());
    return false;
}
