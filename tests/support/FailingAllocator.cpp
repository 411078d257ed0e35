/*
 * Replaces malloc, calloc and realloc, outside sanitizer builds, with wrappers that return null
 * when FailsNow says this allocation is the one to fail, and otherwise call the C library's own.
 * Arm sets the shared globals and arms last; Disarm stops counting. FailsNow counts only nonzero
 * allocations made on the chosen side of the test thread and fails the one whose number equals
 * gFailAt. With programsOwn, a chosen allocation made with Qt Gui or Widgets on the stack passes
 * and the target moves to the next.
 */
#include "support/FailingAllocator.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRINDLECOVE_FAILING_ALLOCATOR 0
#else
#define BRINDLECOVE_FAILING_ALLOCATOR 1
#endif

namespace {

std::atomic<bool> gArmed{false};
std::atomic<bool> gOnTestThread{false};
pthread_t gTestThread;
// Numbers allocations counted since Arm; each is compared with gFailAt, and a negative gFailAt
// never matches, so such a run only counts.
std::atomic<long> gAllocations{0};
std::atomic<long> gFailAt{0};
std::atomic<int> gFailedAllocations{0};
// A plain bool, written only in Arm before the release store of gArmed.
bool gProgramsOwn = false;
thread_local bool tLooking = false;  // the stack is being read: its own allocations pass

// Whether code of Qt Gui or Qt Widgets (or a plugin of theirs) is on the
// stack: an allocation made there, or on its behalf, is left alone.
bool ForQtWithoutExceptions() {
    // Only the 128 innermost frames are examined; Qt frames deeper than that are not seen.
    void* frames[128];
    const int count = backtrace(frames, 128);
    for (int i = 0; i < count; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) == 0 || !info.dli_fname)
            continue;
        const char* file = info.dli_fname;
        // Matched by substring of the loaded file's path; "/plugins/" catches any plugin.
        if (std::strstr(file, "libQt6Gui") || std::strstr(file, "libQt6Widgets") || std::strstr(file, "/plugins/"))
            return true;
    }
    return false;
}

[[maybe_unused]] bool FailsNow(size_t size) {
    // Zero-size requests are never counted; tLooking lets backtrace and dladdr allocate without
    // recursing into the count.
    if (size == 0 || tLooking || !gArmed.load(std::memory_order_acquire))
        return false;
    // Skips allocations on the wrong side, e.g. with onTestThread false the test thread's own are
    // ignored.
    if ((pthread_equal(pthread_self(), gTestThread) != 0) != gOnTestThread.load(std::memory_order_relaxed))
        return false;
    // fetch_add returns the prior value, so the first counted allocation is number 0.
    const long number = gAllocations.fetch_add(1);
    if (number != gFailAt.load(std::memory_order_relaxed))
        return false;
    if (gProgramsOwn) {
        tLooking = true;
        const bool passes = ForQtWithoutExceptions();
        tLooking = false;
        if (passes) {
            // E.g. allocation 7 made for Qt Widgets passes and number 8 becomes the target.
            gFailAt.store(number + 1, std::memory_order_relaxed);  // the test's thread alone counts
            return false;
        }
    }
    ++gFailedAllocations;
    return true;
}

}  // namespace

#if BRINDLECOVE_FAILING_ALLOCATOR
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) noexcept { return FailsNow(size) ? nullptr : __libc_malloc(size); }
void* calloc(size_t count, size_t size) noexcept {
    // The product of count and size decides, so a zero product is never counted.
    return FailsNow(count * size) ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) noexcept { return FailsNow(size) ? nullptr : __libc_realloc(block, size); }
}
#endif

bool FailingAllocator::Works() { return BRINDLECOVE_FAILING_ALLOCATOR != 0; }

void FailingAllocator::Arm(bool onTestThread, long failAt, bool programsOwn) {
    if (programsOwn) {
        // The first look at the stack loads the unwinder, allocating as it does.
        void* frame[1];
        // Warms the unwinder before arming, so its own allocations fall outside the count.
        backtrace(frame, 1);
    }
    // Only the test's thread honours programsOwn.
    gProgramsOwn = programsOwn && onTestThread;
    gTestThread = pthread_self();
    gOnTestThread = onTestThread;
    gFailAt = failAt;
    gAllocations = 0;
    gFailedAllocations = 0;
    // The release store comes last so FailsNow's acquire load sees every setting above.
    gArmed.store(true, std::memory_order_release);
}

void FailingAllocator::Disarm() { gArmed = false; }

long FailingAllocator::Allocations() { return gAllocations.load(); }

int FailingAllocator::Failed() { return gFailedAllocations.load(); }
