/*
 * Puts a scripted xdg-open in a temporary folder that forms the whole PATH while the object lives,
 * and restores the old PATH and answer window when it is destroyed. The script writes its argument
 * count and arguments to "given" and its process ID to "pid". When held, it then blocks reading a
 * pipe until Release writes to it, and finally runs the test's answer. Given checks that record,
 * Done waits until the program's QProcess children are destroyed, and Reaped asks the system
 * whether the recorded process still exists.
 */
#include "support/StandInOpener.h"

#include "platform/Desktop.h"
#include "support/FileText.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

StandInOpener::StandInOpener(const QByteArray& answer, bool held) : oldPath_(qgetenv("PATH")) {
    if (!bin_.isValid())
        qFatal("no folder for the stand-in opener");
    // The folder alone is the PATH, so only this xdg-open, or none at all when the answer is
    // empty, can be found.
    qputenv("PATH", QFile::encodeName(bin_.path()));
    Desktop::SetAnswerWindow(600'000);
    // An empty answer returns before any script is written, so the folder on the PATH holds no
    // xdg-open.
    if (answer.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(bin_.path());
    // The count goes first so that Given can check it: two arguments a and b give the lines "2",
    // "a", "b".
    QByteArray script =
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + folder + "/given'\necho $$ > '" + folder + "/pid'\n";
    if (held) {
        // A pipe in the folder: reading it waits until the test writes.
        const QByteArray hold = folder + "/hold";
        if (::mkfifo(hold.constData(), 0600) != 0)
            qFatal("no pipe for the stand-in opener");
        // Opened for reading and writing, so that neither the test nor the
        // stand-in waits for the other to open it.
        release_ = ::open(hold.constData(), O_RDWR | O_CLOEXEC);
        if (release_ < 0)
            qFatal("cannot open the stand-in opener's pipe");
        // The read blocks until Release writes a line; because the test keeps a write end open,
        // the reader never sees end of file instead.
        script += "read word < '" + hold + "'\n";
    }
    script += answer + '\n';
    const QString opener = bin_.filePath(QStringLiteral("xdg-open"));
    // Owner read and execute only; a missing execute bit would stop the program from running it.
    if (!WriteFile(opener, script) || !QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        qFatal("cannot write the stand-in opener");
}

StandInOpener::~StandInOpener() {
    qputenv("PATH", oldPath_);
    Desktop::SetAnswerWindow(5000);
    if (release_ >= 0) {
        Release();
        ::close(release_);
    }
}

QStringList StandInOpener::Given() const {
    QStringList lines = ReadLines(bin_.filePath(QStringLiteral("given")));
    if (lines.isEmpty())
        return {};
    const QString count = lines.takeFirst();
    // A mismatch, such as an argument holding a newline, gives one line that reports both numbers,
    // so a comparison fails and shows why.
    if (count.toInt() != lines.size())
        return {QStringLiteral("(%1 arguments in %2 lines)").arg(count).arg(lines.size())};
    return lines;
}

void StandInOpener::Release() {
    if (release_ >= 0 && ::write(release_, "go\n", 3) != 3)
        qWarning("the stand-in opener was not released");
}

void StandInOpener::ReleaseLate() {
    Desktop::SetAnswerWindow(-1);
    Release();
}

bool StandInOpener::Done() {
    // Loops because one process going away may leave others; once none remain, processEvents lets
    // queued results be handled before returning.
    for (;;) {
        const QList<QProcess*> running = QCoreApplication::instance()->findChildren<QProcess*>();
        if (running.isEmpty()) {
            QCoreApplication::processEvents();
            return true;
        }
        QSignalSpy gone(running.first(), &QObject::destroyed);
        // A guard only: the test decides when the stand-in answers.
        if (!gone.wait(120'000))
            return false;
    }
}

bool StandInOpener::Reaped() const {
    bool read = false;
    const pid_t pid = ReadAll(bin_.filePath(QStringLiteral("pid"))).trimmed().toInt(&read);
    // Signal 0 only checks that the process exists. A zombie still exists, so ESRCH comes only
    // once the process has been waited for. A missing or unreadable pid file gives false.
    return read && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}
