// The heap the program allocates from: taken ahead and marked for the
// system's large pages, so that the fresh memory of a start comes in a few
// page faults instead of thousands.
#include "platform/HeapReuse.h"
#include "platform/ThreadCount.h"

#include <QFile>
#include <QTest>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

namespace {

// The lines /proc/self/smaps gives for the mapping that holds `address`.
QList<QByteArray> MappingOf(const void* address) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    QList<QByteArray> lines;
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QByteArray range = line.split(' ').value(0);
        const qsizetype dash = range.indexOf('-');
        bool isStart = false;
        bool isEnd = false;
        const std::uintptr_t start = range.left(dash).toULongLong(&isStart, 16);
        const std::uintptr_t end = range.mid(dash + 1).toULongLong(&isEnd, 16);
        if (dash > 0 && isStart && isEnd) {
            if (inside)
                break;
            inside = start <= at && at < end;
        } else if (inside) {
            lines << line;
        }
    }
    return lines;
}

// The heaps the C library has made so far, as it reports them.
int Heaps() {
    char* text = nullptr;
    size_t size = 0;
    FILE* report = open_memstream(&text, &size);
    if (!report)
        return -1;
    malloc_info(0, report);
    std::fclose(report);
    const QByteArray info(text, qsizetype(size));
    std::free(text);
    return int(info.count("<heap nr="));
}

// A field of those lines ("Rss:  128 kB" gives 128); -1 when it is not there.
qint64 Field(const QList<QByteArray>& lines, const QByteArray& name) {
    for (const QByteArray& line : lines)
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).simplified().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace

class TestHeapReuse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void heapIsTakenAheadForLargePages();
    void oneHeapPerProcessor();
};

void TestHeapReuse::heapIsTakenAheadForLargePages() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("The sanitizer's allocator keeps a heap of its own.");
#endif
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!setting.open(QIODevice::ReadOnly) || setting.readAll().contains("[never]"))
        QSKIP("The system allows no large pages.");
    HeapReuse::Apply();
    // The top of the heap, where the blocks of a long list go once the
    // memory freed below is used up.
    const QList<QByteArray> top = MappingOf(static_cast<const char*>(sbrk(0)) - 1);
    QVERIFY(!top.isEmpty());
    QCOMPARE(Field(top, "THPeligible"), 1);
    // Taken ahead as address space: hardly any of it is in memory yet.
    QVERIFY(Field(top, "Size") >= 40 << 10);
    QVERIFY2(Field(top, "Rss") <= 4 << 10, qPrintable(QString::number(Field(top, "Rss"))));
}

// Threads that run at once allocate from as many heaps as there are
// processors to run them, and no more. Threads that have ended leave their
// heap to the next, so these all live until each has allocated.
void TestHeapReuse::oneHeapPerProcessor() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("The sanitizer's allocator keeps heaps of its own.");
#endif
    HeapReuse::Apply();
    const int usable = ThreadCount::Usable();
    const int threads = usable + 2;
    std::latch allocated(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&allocated] {
            void* volatile block = std::malloc(1000);
            allocated.arrive_and_wait();
            std::free(block);
        });
    for (std::thread& thread : running)
        thread.join();
    QCOMPARE(Heaps(), usable);
}

QTEST_GUILESS_MAIN(TestHeapReuse)
#include "tst_heap_reuse.moc"
