#include "lists/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

// Mapped a huge page larger than asked and trimmed to a huge page's
// alignment, so that every whole 2 MB of it can be one page.
LargeBuffer::LargeBuffer(size_t bytes) {
    if (bytes == 0)
        return;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* const mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* const start = static_cast<char*>(mapped);
    auto* const aligned = reinterpret_cast<char*>((uintptr_t(start) + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    if (const size_t after = size_t(start + rounded + kHugePage - (aligned + rounded)); after > 0)
        munmap(aligned + rounded, after);
    madvise(aligned, rounded, MADV_HUGEPAGE);
    data_ = aligned;
    mapped_ = rounded;
}

LargeBuffer::~LargeBuffer() {
    if (data_)
        munmap(data_, mapped_);
}
