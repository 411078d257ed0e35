#include "platform/HeapReuse.h"

#include "platform/ThreadCount.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// The heap taken ahead at once: what a start with a category of a few
// hundred thousand entries fills.
constexpr int kHeapAhead = 48 << 20;

}  // namespace

// Blocks up to 32 MB (the most the C library allows) come from the heap,
// and up to 64 MB of free memory stays at its top. Setting them also stops
// the library from moving the first limit on its own.
//
// Threads allocate from one heap per processor the program may use
// (ThreadCount::Usable), the most that run at once: the find's readers
// allocate for every page and row they read, and on one heap they took
// turns at its lock (the first find on 100,000 entries then took half as
// long again, and more processor time). The C library's own limit, eight
// heaps per processor, would leave a heap to nearly every thread a section
// ever ran, each with its own free memory kept.
//
// The heap is then taken 48 MB ahead, as address space only (nothing is
// touched, so nothing is resident), and marked for the system's 2 MB pages
// where it allows them (transparent huge pages "madvise" or "always"): one
// fault then brings in 2 MB instead of 4 KB, and a start faults a few dozen
// times instead of thousands. Where the system does not allow them the
// marking does nothing.
void HeapReuse::Apply() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_ARENA_MAX, ThreadCount::Usable());
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // One block larger than the free memory at the heap's top makes it grow,
    // by the block and as much again ahead; given back at once, only what
    // was ahead stays. Only the block's first bytes are written, below
    // where the marking starts: a 2 MB stretch with a page already in
    // memory cannot become one large page.
    mallopt(M_TOP_PAD, kHeapAhead);
    void* volatile grown = malloc(30 << 20);  // volatile: not left out as unused
    free(grown);
    mallopt(M_TOP_PAD, 128 << 10);  // the library's own
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t first = (from + kLargePage - 1) & ~(kLargePage - 1);
    if (to > first)
        madvise(reinterpret_cast<void*>(first), to - first, MADV_HUGEPAGE);
}
