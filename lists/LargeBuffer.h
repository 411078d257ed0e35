#pragma once

#include <cstddef>

// Memory for a large array that is written before it is read, mapped
// straight from the system and asked for in 2 MB pages where the system
// gives them on request (Linux transparent huge pages in "madvise" mode).
// Fresh memory costs a page fault per page at its first write, and under
// virtual machines a fault costs ten microseconds and more: a 2 MB page is
// one fault instead of 512. Nothing is touched until written.
class LargeBuffer {
public:
    // Throws std::bad_alloc, as new does, when the system has no memory to map.
    explicit LargeBuffer(size_t bytes);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Aligned to 2 MB; null for no bytes.
    void* Data() const { return data_; }

private:
    void* data_ = nullptr;
    size_t mapped_ = 0;
};
