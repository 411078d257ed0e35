#include "support/SecretWatch.h"

#include <QByteArray>
#include <QList>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

namespace {

constexpr int kMostSecrets = 16;

struct Watched {
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::atomic<int> freedWithIt{0};
};

Watched watched[kMostSecrets];
std::atomic<int> watchedCount{0};

// Runs inside free(): no allocation, no lock.
[[maybe_unused]] void NoteFreedBlock(const void* block, std::size_t size) {
    const int count = watchedCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (watched[i].size <= size && memmem(block, size, watched[i].bytes, watched[i].size))
            watched[i].freedWithIt.fetch_add(1, std::memory_order_relaxed);
}

struct Range {
    quintptr start;
    quintptr end;
};

constexpr std::size_t kChunk = 1 << 20;
// Larger mappings are reservations (a sanitizer's shadow memory), not data.
constexpr quintptr kLargestMapping = quintptr(1) << 30;

QByteArray ReadWhole(const char* path) {
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char block[65536];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        text.append(block, got);
    ::close(fd);
    return text;
}

QList<Range> WritableMappings() {
    QList<Range> ranges;
    for (const QByteArray& line : ReadWhole("/proc/self/maps").split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[1].size() < 2 || fields[1][1] != 'w')
            continue;
        const QList<QByteArray> bounds = fields[0].split('-');
        if (bounds.size() != 2)
            continue;
        const Range range{bounds[0].toULongLong(nullptr, 16), bounds[1].toULongLong(nullptr, 16)};
        if (range.end <= range.start || range.end - range.start > kLargestMapping)
            continue;
        // One block of memory may be listed as several mappings (pages the
        // engine locks in memory are split off the heap): they are searched
        // as one, or a copy across their border would not be seen.
        if (!ranges.isEmpty() && ranges.last().end == range.start)
            ranges.last().end = range.end;
        else
            ranges << range;
    }
    return ranges;
}

// Hands each copy, with what follows it in the chunk read, to `seen`.
using CopySeen = std::function<void(QByteArrayView copyAndAfter)>;

// Reads the range in chunks that overlap by one byte less than the text, so
// that a copy across two chunks is seen, and counts each copy once.
int CountIn(int mem, Range range, QByteArrayView bytes, char* buffer, const CopySeen& seen) {
    const std::size_t length = std::size_t(bytes.size());
    const std::size_t step = kChunk - (length - 1);
    int count = 0;
    for (quintptr at = range.start; at < range.end; at += step) {
        const std::size_t wanted = std::min<quintptr>(kChunk, range.end - at);
        const ssize_t got = ::pread(mem, buffer, wanted, off_t(at));
        if (got <= 0)
            continue;
        const std::size_t counted = at + wanted >= range.end ? std::size_t(got) : std::min<std::size_t>(got, step);
        const char* end = buffer + got;
        for (const char* hit = buffer;
             (hit = static_cast<const char*>(memmem(hit, std::size_t(end - hit), bytes.data(), length))); ++hit)
            if (std::size_t(hit - buffer) < counted) {
                ++count;
                if (seen)
                    seen(QByteArrayView(hit, end - hit));
            }
    }
    return count;
}

int CopiesInMemory(QByteArrayView bytes, const CopySeen& seen = {}) {
    const QList<Range> mappings = WritableMappings();
    // The buffer the memory is read into is left out of the search.
    void* mapped = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return -1;
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) {
        ::munmap(mapped, kChunk);
        return -1;
    }
    char* buffer = static_cast<char*>(mapped);
    const Range own{quintptr(buffer), quintptr(buffer) + kChunk};
    // Below this frame the stack holds only what the search itself leaves
    // there as it runs.
    const char here = 0;
    const quintptr stackInUse = quintptr(&here);
    int count = 0;
    for (Range mapping : mappings) {
        if (mapping.start <= stackInUse && stackInUse < mapping.end)
            mapping.start = stackInUse;
        for (const Range& part : {Range{mapping.start, std::min(mapping.end, own.start)},
                                  Range{std::max(mapping.start, own.end), mapping.end}}) {
            if (part.end > part.start)
                count += CountIn(mem, part, bytes, buffer, seen);
        }
    }
    ::close(mem);
    ::munmap(mapped, kChunk);
    return count;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Every block the program and its libraries free passes here first (the
// executable's free() comes before the C library's), then goes to the C
// library's allocator as usual.
extern "C" void __libc_free(void* block);
extern "C" void free(void* block) {
    if (block)
        NoteFreedBlock(block, malloc_usable_size(block));
    __libc_free(block);
}
#endif

SecretWatch::SecretWatch(std::initializer_list<QByteArrayView> secrets) {
    watchedCount.store(0);
    for (QByteArrayView secret : secrets)
        Add(secret);
}

void SecretWatch::Add(QByteArrayView secret) {
    const int count = watchedCount.load();
    if (count == kMostSecrets)
        return;
    watched[count].bytes = secret.data();
    watched[count].size = std::size_t(secret.size());
    watched[count].freedWithIt.store(0);
    watchedCount.store(count + 1, std::memory_order_release);
}

bool SecretWatch::CanSearch() {
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

SecretWatch::~SecretWatch() { watchedCount.store(0, std::memory_order_release); }

int SecretWatch::CopiesLeft(QByteArrayView secret) const {
    int freed = 0;
    for (int i = 0; i < watchedCount.load(); ++i)
        if (watched[i].size == std::size_t(secret.size()) &&
            std::memcmp(watched[i].bytes, secret.data(), watched[i].size) == 0)
            freed = watched[i].freedWithIt.load();
    return CopiesInMemory(secret) + freed;
}

int SecretWatch::InMemory(QByteArrayView text) { return CopiesInMemory(text); }

void SecretWatch::ForEachInMemory(QByteArrayView text, const std::function<void(QByteArrayView)>& seen) {
    CopiesInMemory(text, seen);
}
