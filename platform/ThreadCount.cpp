/*
 * Works out how many threads a parallel section may run. It counts the processors in the process's
 * affinity mask and caps that by the smallest CPU quota on any cgroup from the process's own up to
 * the root of each mounted hierarchy, for cgroup v2 and for v1's cpu controller. /proc/self/cgroup
 * gives the process's path in each hierarchy, and /proc/self/mountinfo gives where each hierarchy
 * is mounted and which of its cgroups sits at the mount point; FromCgroups joins the two. For
 * divides the work by the per-thread minimum and clamps the result to between 1 and Usable().
 */
#include "platform/ThreadCount.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Zero means no test override. It is atomic so that For may read it while a test sets it.
std::atomic<qint64> leastForTests{0};

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives empty bytes. Whole rejects those, so that level imposes
    // no quota.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<qint64> Whole(const QByteArray& text) {
    bool ok = false;
    // Text such as "max", or empty text, fails to convert and gives nullopt.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> Processors(std::optional<qint64> quota, std::optional<qint64> period) {
    // This check also turns v1's quota of -1 (no limit) into nullopt.
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    // This rounds up: quota 150000 and period 100000 give (150000 + 99999) / 100000 = 2. A quota
    // of 1 µs still gives 1, and the upper clamp keeps the result within int.
    return int(std::clamp<qint64>((*quota + *period - 1) / *period, 1, 1 << 20));
}

std::optional<int> Least(std::optional<int> a, std::optional<int> b) {
    // A missing value means no limit, so the other value wins; both missing gives nullopt.
    if (!a)
        return b;
    return b ? std::min(*a, *b) : a;
}

// A path in /proc/self/mountinfo, where the kernel writes a space, tab, line
// end or backslash as a backslash and three octal digits.
QString MountPath(const QByteArray& field) {
    QByteArray path;
    for (qsizetype at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && at + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(at + 1, 3).toInt(&ok, 8);
            // For example, "\040" gives 32, a space. A backslash not followed by valid octal
            // digits is copied as it stands.
            if (ok && code < 256) {
                path += char(code);
                at += 3;
                continue;
            }
        }
        path += field[at];
    }
    return QFile::decodeName(path);
}

// A cgroup hierarchy mounted: which cgroup its mount point shows, and where.
struct Hierarchy {
    bool v2 = false;
    QString shown;  // the cgroup at the mount point ("/" for the hierarchy's root)
    QString mountPoint;
};

QList<Hierarchy> CpuHierarchies(QByteArrayView mountInfo) {
    QList<Hierarchy> found;
    for (const QByteArray& line : mountInfo.toByteArray().split('\n')) {
        const QByteArrayList fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (dash < 5 || dash + 3 > fields.size())
            continue;
        const QByteArray& type = fields[dash + 1];
        // In v1 the super options list the controllers, for example "rw,cpu,cpuacct".
        const bool v1Cpu = type == "cgroup" && fields[dash + 3].trimmed().split(',').contains("cpu");
        if (type != "cgroup2" && !v1Cpu)
            continue;
        // Field 3 is the cgroup shown at the mount point, and field 4 is where it is mounted.
        found.append({type == "cgroup2", MountPath(fields[3]), MountPath(fields[4])});
    }
    return found;
}

// The quota of the cgroup in `folder` on a hierarchy of that version.
std::optional<int> QuotaIn(const QString& folder, bool v2) {
    if (v2)
        return ThreadCount::FromCpuMax(ReadFile(folder + QLatin1String("/cpu.max")));
    return ThreadCount::FromCfs(ReadFile(folder + QLatin1String("/cpu.cfs_quota_us")),
                                ReadFile(folder + QLatin1String("/cpu.cfs_period_us")));
}

}  // namespace

std::optional<int> ThreadCount::FromCpuMax(QByteArrayView cpuMax) {
    const QByteArrayList fields = cpuMax.toByteArray().simplified().split(' ');
    if (fields.size() != 2)
        return std::nullopt;
    return Processors(Whole(fields[0]), Whole(fields[1]));
}

std::optional<int> ThreadCount::FromCfs(QByteArrayView quota, QByteArrayView period) {
    return Processors(Whole(quota.toByteArray()), Whole(period.toByteArray()));
}

// A limit set on any cgroup above the process's own holds for it too.
std::optional<int> ThreadCount::FromCgroups(QByteArrayView cgroups, QByteArrayView mountInfo, const QString& root) {
    const QList<Hierarchy> hierarchies = CpuHierarchies(mountInfo);
    std::optional<int> least;
    for (const QByteArray& line : cgroups.toByteArray().split('\n')) {
        // "hierarchy:controllers:path", the controllers empty on v2.
        const qsizetype first = line.indexOf(':');
        const qsizetype second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        // A v2 line reads "0::/path": hierarchy id 0 and an empty controller list.
        const bool v2 = line.left(first) == "0" && second == first + 1;
        if (!v2 && !line.mid(first + 1, second - first - 1).split(',').contains("cpu"))
            continue;
        const QString path = QString::fromUtf8(line.mid(second + 1));
        for (const Hierarchy& hierarchy : hierarchies) {
            if (hierarchy.v2 != v2)
                continue;
            QString below;
            // When the mount shows the hierarchy's root, the whole path lies below it. Otherwise
            // the shown part is stripped: shown "/a/b" with path "/a/b/c" gives "/c". The added
            // '/' stops "/a/bc" from matching.
            if (hierarchy.shown == QLatin1String("/"))
                below = path;
            else if (path == hierarchy.shown || path.startsWith(hierarchy.shown + u'/'))
                below = path.mid(hierarchy.shown.size());
            else
                continue;  // the process's cgroup is not under this mount
            const QString top = root + hierarchy.mountPoint;
            QString folder = top + below;
            // This keeps the folder from ending in '/', so path "/" yields the mount point itself.
            while (folder.endsWith(u'/') && folder.size() > top.size())
                folder.chop(1);
            // The loop climbs one level at a time. With below "/x/y" it reads top/x/y, then top/x,
            // then top, and never climbs above the mount point.
            for (;;) {
                least = Least(least, QuotaIn(folder, v2));
                if (folder.size() <= top.size())
                    break;
                folder.truncate(std::max(top.size(), folder.lastIndexOf(u'/')));
            }
        }
    }
    return least;
}

int ThreadCount::Usable() {
    int processors = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // pid 0 asks about the calling thread. If that fails or counts none, hardware_concurrency is
    // used, and that may itself be 0.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = CPU_COUNT(&allowed);
    if (processors <= 0)
        processors = int(std::thread::hardware_concurrency());
    const std::optional<int> quota =
        FromCgroups(ReadFile(QStringLiteral("/proc/self/cgroup")), ReadFile(QStringLiteral("/proc/self/mountinfo")));
    return std::max(1, quota ? std::min(processors, *quota) : processors);
}

int ThreadCount::For(qint64 items, qint64 least) {
    // For example, 10000 items with least 4000 give 2 threads, and 100 items give 0, clamped up to
    // 1.
    const qint64 each = std::max<qint64>(1, leastForTests > 0 ? qint64(leastForTests) : least);
    return int(std::clamp<qint64>(items / each, 1, Usable()));
}

// Storing 0 returns each section to its own least.
void ThreadCount::SetLeastForTests(qint64 items) { leastForTests = items; }
