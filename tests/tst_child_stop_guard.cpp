// A watched child process that is stopped is killed at once, from the
// guard's own thread, while the watching process waits for something else;
// one stopped before the watch began is killed too; one that ends by itself
// or is killed by its owner is left to its owner, and the guard says it was
// not stopped.

#include "platform/ChildStopGuard.h"

#include <QTest>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

// A child that waits until its pipe closes or a signal ends it.
pid_t StartWaitingChild(int* release) {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[1]);
        char byte = 0;
        while (read(ends[0], &byte, 1) < 0) {
        }
        _exit(0);
    }
    close(ends[0]);
    *release = ends[1];
    return child;
}

// Waits, without reaping, until the child has ended; its wait status
// (reaped then).
int WaitForEnd(pid_t child) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

class TestChildStopGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stoppedChildIsKilled_data();
    void stoppedChildIsKilled();
    void childEndingOtherwiseIsLeftAlone_data();
    void childEndingOtherwiseIsLeftAlone();
};

void TestChildStopGuard::stoppedChildIsKilled_data() {
    QTest::addColumn<bool>("beforeWatch");
    QTest::newRow("stopped while watched") << false;
    QTest::newRow("stopped before the watch") << true;
}

void TestChildStopGuard::stoppedChildIsKilled() {
    QFETCH(bool, beforeWatch);
    int release = -1;
    const pid_t child = StartWaitingChild(&release);
    QVERIFY(child > 0);
    ChildStopGuard guard;
    if (beforeWatch) {
        QCOMPARE(kill(child, SIGSTOP), 0);
        siginfo_t info{};
        QCOMPARE(waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOWAIT), 0);
    }
    QVERIFY(guard.Watch(child));
    if (!beforeWatch)
        QCOMPARE(kill(child, SIGSTOP), 0);
    // Nothing else ends the child: the guard's kill does.
    const int status = WaitForEnd(child);
    close(release);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);
    QCOMPARE(guard.Result(), ChildStopGuard::Outcome::Stopped);
    guard.Finish();
}

void TestChildStopGuard::childEndingOtherwiseIsLeftAlone_data() {
    QTest::addColumn<bool>("killedByOwner");
    QTest::newRow("ends by itself") << false;
    QTest::newRow("killed by its owner") << true;
}

void TestChildStopGuard::childEndingOtherwiseIsLeftAlone() {
    QFETCH(bool, killedByOwner);
    int release = -1;
    const pid_t child = StartWaitingChild(&release);
    QVERIFY(child > 0);
    ChildStopGuard guard;
    QVERIFY(guard.Watch(child));
    if (killedByOwner)
        QCOMPARE(kill(child, SIGKILL), 0);
    close(release);
    guard.Finish();
    QCOMPARE(guard.Result(), ChildStopGuard::Outcome::Watching);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    if (killedByOwner) {
        QVERIFY(WIFSIGNALED(status));
    } else {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
}

QTEST_GUILESS_MAIN(TestChildStopGuard)
#include "tst_child_stop_guard.moc"
