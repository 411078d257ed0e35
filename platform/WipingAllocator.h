#pragma once

#include "platform/SecretText.h"

#include <cstddef>
#include <memory>
#include <string>

// A standard allocator that overwrites a block before it is freed: for the
// buffers an entry's texts pass through as a search reads them, which a
// container frees as it grows (and the thread's own ones when the thread
// ends), so that no text is left in freed memory.
template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, std::size_t count) noexcept {
        SecretText::WipeBytes(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }

    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

// Bytes of entries' texts, overwritten as they are freed.
using WipedBytes = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
