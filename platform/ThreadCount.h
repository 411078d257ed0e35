#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// How many threads a parallel section (the listing's readers, the find, the
// sort, a column's join) runs at once. Every one of them asks here, so that
// they agree: more threads than the process may really run at once only
// queue behind each other and cost processor time in switching and waiting.
class ThreadCount {
public:
    // The processors this process may run on (its affinity mask, as `taskset`
    // sets it), no more than its cgroup's CPU quota gives it (a container's
    // or a service's limit), at least one. Read afresh at each call: either
    // may change while the program runs.
    static int Usable();

    // The threads worth starting for `items` of work when a thread saves
    // more than it costs only with at least `least` of them to do: at least
    // one, at most Usable(). A thread's own costs (starting or waking it, its
    // share of the locks and of fresh memory) are the same however little it
    // does, and beyond what the work pays for they cost processor time
    // without making the work end sooner.
    static int For(qint64 items, qint64 least);
    // Tests: every section takes a thread for as few as `items` (0: each
    // section's own least again), so that small data runs on several threads.
    static void SetLeastForTests(qint64 items);

    // The parts of Usable, apart for tests.

    // Whole processors (rounded up) that a cgroup v2 `cpu.max` text ("150000
    // 100000": quota and period) allows; nullopt for none ("max ...") or a
    // text it does not read.
    static std::optional<int> FromCpuMax(QByteArrayView cpuMax);
    // The same from cgroup v1's `cpu.cfs_quota_us` (-1: none) and `cpu.cfs_period_us`.
    static std::optional<int> FromCfs(QByteArrayView quota, QByteArrayView period);
    // The least quota of the process's cgroup and every cgroup above it, v2
    // and v1 alike, found through the texts of /proc/self/cgroup and
    // /proc/self/mountinfo; the mount points there are read under `root` ("" for the system's own).
    static std::optional<int> FromCgroups(QByteArrayView cgroups, QByteArrayView mountInfo,
                                          const QString& root = QString());
};
