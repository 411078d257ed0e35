// How many threads the parallel sections run, and how they are run: the
// count follows the affinity mask (set in a child process) and a cgroup CPU
// quota (v2 and v1, read from a made-up cgroup tree), and every worker is
// waited for and what any of them throws comes back to the caller, also
// from threads kept since an earlier section.

#include "platform/ThreadCount.h"
#include "platform/WorkerThreads.h"
#include "support/InChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <string>

// A data-driven Qt test: for each slot X, X_data adds the columns and named rows, and QTest runs X
// once per row, with QFETCH reading that row's values.
class TestThreadCount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quotaFromText_data();
    void quotaFromText();
    void quotaFromCgroups_data();
    void quotaFromCgroups();
    void followsTheAffinityMask_data();
    void followsTheAffinityMask();
    void threadsForTheWork_data();
    void threadsForTheWork();
    void everyWorkerEndsAndAFailureComesBack_data();
    void everyWorkerEndsAndAFailureComesBack();
    void sectionInAWorkerRuns();
};

// 0 stands for no limit.
void TestThreadCount::quotaFromText_data() {
    QTest::addColumn<bool>("v2");
    // For v2 this holds cpu.max's "quota period" text, and the period column stays empty.
    QTest::addColumn<QByteArray>("quota");  // cpu.max's whole text, or cfs_quota_us
    QTest::addColumn<QByteArray>("period");
    // The expected whole number of processors; 0 also stands for "no limit", because the test
    // compares value_or(0).
    QTest::addColumn<int>("processors");
    QTest::newRow("v2 no limit") << true << QByteArray("max 100000\n") << QByteArray() << 0;
    // 150000 / 100000 = 1.5, rounded up to 2, so a fractional quota still gets a whole extra
    // thread.
    QTest::newRow("v2 one and a half rounds up") << true << QByteArray("150000 100000\n") << QByteArray() << 2;
    QTest::newRow("v2 exactly four") << true << QByteArray("400000 100000") << QByteArray() << 4;
    // 10000 / 100000 = 0.1, rounded up to 1: a limit never yields zero processors.
    QTest::newRow("v2 a tenth is still one") << true << QByteArray("10000 100000") << QByteArray() << 1;
    // The empty, one-number and non-numeric texts must all yield no limit rather than a parse of
    // part of the text.
    QTest::newRow("v2 empty") << true << QByteArray() << QByteArray() << 0;
    QTest::newRow("v2 one number") << true << QByteArray("150000") << QByteArray() << 0;
    QTest::newRow("v2 not numbers") << true << QByteArray("lots often") << QByteArray() << 0;
    // A zero period must not be divided by, and it counts as no limit.
    QTest::newRow("v2 zero period") << true << QByteArray("150000 0") << QByteArray() << 0;
    // Each row's bytes are one made-up /proc/self/mountinfo line: a mount ID, a parent ID, a
    // device, the root of the mount within its hierarchy, the mount point, options, optional tags,
    // the "-" separator, the filesystem type and source. A root of "/" means the mount shows its
    // hierarchy from the top.
    QTest::newRow("v1 no limit") << false << QByteArray("-1\n") << QByteArray("100000\n") << 0;
    // 250000 / 100000 = 2.5, rounded up to 3.
    QTest::newRow("v1 two and a half") << false << QByteArray("250000\n") << QByteArray("100000\n") << 3;
    QTest::newRow("v1 no period") << false << QByteArray("250000") << QByteArray() << 0;
    QTest::newRow("v1 not a number") << false << QByteArray("many") << QByteArray("100000") << 0;
}

void TestThreadCount::quotaFromText() {
    QFETCH(bool, v2);
    QFETCH(QByteArray, quota);
    QFETCH(QByteArray, period);
    QFETCH(int, processors);
    // Only the v2 parser takes the whole cpu.max text; the v1 parser takes quota and period as two
    // separate files' texts.
    const std::optional<int> got = v2 ? ThreadCount::FromCpuMax(quota) : ThreadCount::FromCfs(quota, period);
    QCOMPARE(got.value_or(0), processors);
}

// A made-up system: /proc/self/cgroup and /proc/self/mountinfo as texts, and
// the cgroup files ("path=content", the path under the made-up root).
void TestThreadCount::quotaFromCgroups_data() {
    QTest::addColumn<QByteArray>("cgroups");
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("processors");
    const QByteArray v2Mount = "30 22 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
    // An ext4 root and a v1 memory-controller mount, to show that a cgroup mount without the cpu
    // controller is passed over.
    const QByteArray otherMounts =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "35 30 0:30 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
    // The process's own cgroup /user.slice/app has "max", but its parent allows 200000/100000 = 2.
    // The lookup must walk up the tree, not stop at the process's own directory.
    QTest::newRow("v2 limit above the process's cgroup")
        << QByteArray("0::/user.slice/app\n") << otherMounts + v2Mount
        << QStringList{"sys/fs/cgroup/user.slice/app/cpu.max=max 100000",
                       "sys/fs/cgroup/user.slice/cpu.max=200000 100000"}
        << 2;
    // With /a/b allowing 1 and /a allowing 3, the smallest limit on the path wins: 1.
    QTest::newRow("v2 the least of several")
        << QByteArray("0::/a/b\n") << v2Mount
        << QStringList{"sys/fs/cgroup/a/b/cpu.max=100000 100000", "sys/fs/cgroup/a/cpu.max=300000 100000"} << 1;
    QTest::newRow("v2 no limit") << QByteArray("0::/a\n") << v2Mount
                                 << QStringList{"sys/fs/cgroup/a/cpu.max=max 100000"} << 0;
    // No cpu.max file exists under the root at all, so the result is no limit.
    QTest::newRow("v2 nothing to read") << QByteArray("0::/a\n") << v2Mount << QStringList() << 0;
    // A cgroup path of "/" maps to the mount point itself: 300000/100000 = 3.
    QTest::newRow("v2 container at its own root")
        << QByteArray("0::/\n") << v2Mount << QStringList{"sys/fs/cgroup/cpu.max=300000 100000"} << 3;
    // The "4:cpu,cpuacct:/svc" line names the controllers joined by a comma. Its mount, whose
    // options include cpu, gives 150000/100000 = 1.5, so 2. The memory hierarchy's files would
    // give 1, and they must be ignored.
    QTest::newRow("v1 cpu with cpuacct")
        << QByteArray("5:memory:/svc\n4:cpu,cpuacct:/svc\n0::/\n")
        << otherMounts + "33 30 0:29 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
        << QStringList{"sys/fs/cgroup/cpu,cpuacct/svc/cpu.cfs_quota_us=150000",
                       "sys/fs/cgroup/cpu,cpuacct/svc/cpu.cfs_period_us=100000",
                       "sys/fs/cgroup/memory/svc/cpu.cfs_quota_us=100000",
                       "sys/fs/cgroup/memory/svc/cpu.cfs_period_us=100000"}
        << 2;
    // A hierarchy with only cpuacct has no cpu controller. Matching must be by whole controller
    // name, so "cpu" inside "cpuacct" does not count.
    QTest::newRow("v1 cpuacct alone is not cpu")
        << QByteArray("2:cpuacct:/svc\n") << QByteArray("33 30 0:29 / /acct rw - cgroup cgroup rw,cpuacct\n")
        << QStringList{"acct/svc/cpu.cfs_quota_us=100000", "acct/svc/cpu.cfs_period_us=100000"} << 0;
    // The mount's root /docker/abc equals the process's cgroup, so the files sit directly at the
    // mount point: 400000/100000 = 4.
    QTest::newRow("v1 mount showing the process's own cgroup")
        << QByteArray("1:cpu:/docker/abc\n")
        << QByteArray("40 30 0:33 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n")
        << QStringList{"sys/fs/cgroup/cpu/cpu.cfs_quota_us=400000", "sys/fs/cgroup/cpu/cpu.cfs_period_us=100000"} << 4;
    // Both hierarchies are read: v1's cpu says -1 (none), and the unified v2 mount gives
    // 250000/100000 = 2.5, so 3.
    QTest::newRow("hybrid: v2 quota, v1 without")
        << QByteArray("1:cpu:/\n0::/app\n")
        << QByteArray(
               "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
               "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n")
        << QStringList{"sys/fs/cgroup/cpu/cpu.cfs_quota_us=-1", "sys/fs/cgroup/cpu/cpu.cfs_period_us=100000",
                       "sys/fs/cgroup/unified/app/cpu.max=250000 100000"}
        << 3;
    // The cgroup /elsewhere is not under the mount's root /docker/abc, so no path is formed and
    // the files there are not read.
    QTest::newRow("cgroup outside the mount")
        << QByteArray("1:cpu:/elsewhere\n")
        << QByteArray("40 30 0:33 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n")
        << QStringList{"sys/fs/cgroup/cpu/cpu.cfs_quota_us=100000", "sys/fs/cgroup/cpu/cpu.cfs_period_us=100000"} << 0;
    // mountinfo writes a space in a path as the octal escape \040, and it must be turned back into
    // "cg two" to find the file.
    QTest::newRow("mount point with a space")
        << QByteArray("0::/a\n") << QByteArray("30 22 0:26 / /cg\\040two rw - cgroup2 cgroup2 rw\n")
        << QStringList{"cg two/a/cpu.max=200000 100000"} << 2;
}

void TestThreadCount::quotaFromCgroups() {
    QFETCH(QByteArray, cgroups);
    QFETCH(QByteArray, mountInfo);
    QFETCH(QStringList, files);
    QFETCH(int, processors);
    // The files are written under this temporary root, and FromCgroups gets its path to read mount
    // points under, so the real /sys is never read.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString& file : files) {
        // The text before the first '=' is the path under the root. section(u'=', 1) keeps
        // everything after that first '=' as the content.
        const QString path = root.filePath(file.section(u'=', 0, 0));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A trailing newline, like the one the kernel's own files end with.
        out.write(file.section(u'=', 1).toUtf8() + '\n');
    }
    QCOMPARE(ThreadCount::FromCgroups(cgroups, mountInfo, root.path()).value_or(0), processors);
}

void TestThreadCount::followsTheAffinityMask_data() {
    QTest::addColumn<int>("processors");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

// The mask is set in a child, which reports what it counts as its exit code.
void TestThreadCount::followsTheAffinityMask() {
    QFETCH(int, processors);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The test process's own mask; its allowed processors are the ones handed to the child.
    QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // A row that needs more allowed processors than the mask has is skipped rather than failed.
    if (CPU_COUNT(&allowed) < processors)
        QSKIP("This machine lets the tests run on fewer processors.");
    // If Usable() is already below the mask's count, a quota limits this machine, and it still
    // caps the child. For example, with a mask of 8 and a quota of 2, the "three" row expects
    // min(2, 3) = 2.
    const int usable = ThreadCount::Usable();
    // Any quota of this machine's own still holds.
    const int expected = usable < CPU_COUNT(&allowed) ? std::min(usable, processors) : processors;
    // The mask is narrowed only in a forked child, so the test process keeps its mask for later
    // tests. The value returned is a wait status, read with WIFEXITED and WEXITSTATUS.
    const int status = InChild([&] {
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        // Takes the first `processors` CPUs that are set in the allowed mask, so the child's mask
        // is a subset that sched_setaffinity will accept.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        }
        if (sched_setaffinity(0, sizeof fewer, &fewer) != 0)
            _exit(100);
        // _exit skips the exit handlers of the forked copy, and the count travels as the exit
        // code, which fits in its 0–255 range here.
        _exit(ThreadCount::Usable());
    });
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), expected);
}

// A section takes a thread for each `least` items of its work, at least
// one and no more than may run at once; a test may ask for fewer items each.
void TestThreadCount::threadsForTheWork_data() {
    QTest::addColumn<qint64>("items");
    QTest::addColumn<qint64>("least");
    QTest::addColumn<qint64>("forTests");
    // -1 stands for every usable processor, so the row does not depend on the machine.
    QTest::addColumn<int>("expected");  // -1: every usable processor
    // No work still gets one thread, never zero.
    QTest::newRow("no work") << qint64(0) << qint64(40000) << qint64(0) << 1;
    // 39999 / 40000 is under one thread's worth, which is still 1.
    QTest::newRow("less than one thread's") << qint64(39999) << qint64(40000) << qint64(0) << 1;
    // 80000 / 40000 = 2 threads.
    QTest::newRow("two threads' worth") << qint64(80000) << qint64(40000) << qint64(0) << 2;
    // 2^40 / 40000 is about 27 million threads, capped at the usable count.
    QTest::newRow("more than the processors") << (qint64(1) << 40) << qint64(40000) << qint64(0) << -1;
    // A least of 0 is not divided by; the work takes every usable processor.
    QTest::newRow("no least") << (qint64(1) << 40) << qint64(0) << qint64(0) << -1;
    // The test override of 1000 replaces the 40000: 2000 / 1000 = 2.
    QTest::newRow("a test asks for fewer") << qint64(2000) << qint64(40000) << qint64(1000) << 2;
}

void TestThreadCount::threadsForTheWork() {
    QFETCH(qint64, items);
    QFETCH(qint64, least);
    QFETCH(qint64, forTests);
    QFETCH(int, expected);
    const int usable = ThreadCount::Usable();
    // Rows that expect -1 never skip. Only a fixed count larger than this machine allows is
    // skipped.
    if (expected > usable)
        QSKIP("This machine lets the tests run on fewer processors.");
    // The override is global state, so it is set only around the one call and put back to 0 (no
    // override) right after, before any check can return early.
    ThreadCount::SetLeastForTests(forTests);
    const int threads = ThreadCount::For(items, least);
    ThreadCount::SetLeastForTests(0);
    QCOMPARE(threads, expected < 0 ? usable : expected);
}

void TestThreadCount::everyWorkerEndsAndAFailureComesBack_data() {
    QTest::addColumn<int>("thrower");  // -1: none
    QTest::newRow("none throws") << -1;
    QTest::newRow("the calling thread throws") << 0;
    QTest::newRow("another thread throws") << 2;
}

void TestThreadCount::everyWorkerEndsAndAFailureComesBack() {
    QFETCH(int, thrower);
    // Four workers, so the thrower index 2 names a worker that is neither the calling one nor the
    // last.
    constexpr size_t kWorkers = 4;
    std::atomic<int> ended{0};
    std::atomic<bool> onCallingThread{false};
    const Qt::HANDLE caller = QThread::currentThreadId();
    // Run calls the function once per index in [0, kWorkers) and returns a null exception_ptr when
    // no worker threw.
    const std::exception_ptr failure = WorkerThreads::Run(kWorkers, [&](size_t worker) {
        // Worker 0 must run on the calling thread itself; this records whether it did.
        if (worker == 0)
            onCallingThread = QThread::currentThreadId() == caller;
        // The counter goes up before the possible throw, so a throwing worker still counts.
        // Reaching kWorkers therefore shows that Run waited for every worker even when one failed.
        ++ended;
        if (int(worker) == thrower)
            throw std::runtime_error("worker " + std::to_string(worker));
    });
    QCOMPARE(ended.load(), int(kWorkers));
    QVERIFY(onCallingThread);
    QCOMPARE(bool(failure), thrower >= 0);
    if (!failure)
        return;
    try {
        // The rethrown object must carry the thrower's own message, showing that the exception
        // itself came back rather than a generic one.
        std::rethrow_exception(failure);
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("worker %1").arg(thrower));
    }
}

// Threads are kept between sections; a section started from a worker of
// another, while that one has them, must still run all its workers rather
// than wait for threads that wait for it.
void TestThreadCount::sectionInAWorkerRuns() {
    // Three outer workers each start an inner section of three, so 3 * 3 = 9 increments are
    // expected.
    constexpr size_t kWorkers = 3;
    std::atomic<int> inner{0};
    const std::exception_ptr failure = WorkerThreads::Run(kWorkers, [&](size_t) {
        const std::exception_ptr innerFailure = WorkerThreads::Run(kWorkers, [&](size_t) { ++inner; });
        if (innerFailure)
            std::rethrow_exception(innerFailure);
    });
    QVERIFY(!failure);
    QCOMPARE(inner.load(), int(kWorkers * kWorkers));
}

// Builds main() with a QCoreApplication and no GUI, then runs the test object.
QTEST_GUILESS_MAIN(TestThreadCount)
#include "tst_data_thread_count.moc"
