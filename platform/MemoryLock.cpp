#include "platform/MemoryLock.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace MemoryLock {

namespace {

// Far more than the stack the locked work takes below the caller's frame.
constexpr std::size_t kStackReserve = 32 * 1024;

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char perms[5] = {};  // "r-xp": read, write, execute, private
    std::string path;    // empty for anonymous memory
};

std::vector<Mapping> ReadMappings() {
    std::vector<Mapping> mappings;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return mappings;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        Mapping mapping;
        int pathAt = 0;
        // Start-end, permissions, offset, device, inode, the path if any.
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %*s %n", &mapping.start, &mapping.end,
                        mapping.perms, &pathAt) != 3 ||
            pathAt == 0)
            continue;
        mapping.path = line + pathAt;
        if (!mapping.path.empty() && mapping.path.back() == '\n')
            mapping.path.pop_back();
        mappings.push_back(std::move(mapping));
    }
    std::free(line);
    std::fclose(maps);
    return mappings;
}

// Puts the pages below the caller's frame in memory, to be locked with the
// rest of the stack. Written by explicit_bzero, which no optimisation leaves out.
[[gnu::noinline]] void TouchStack() {
    unsigned char area[kStackReserve];
    explicit_bzero(area, sizeof area);
}

std::string_view FileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// Left out when the user's limit has no room for it: false then.
bool LockRange(std::uintptr_t start, std::uintptr_t end) {
    return mlock(reinterpret_cast<const void*>(start), end - start) == 0;
}

// Only the pages in memory now: the rest of a mapping may be address space
// reserved and never used.
bool LockResident(const Mapping& mapping, std::size_t page) {
    const std::size_t pages = (mapping.end - mapping.start) / page;
    std::vector<unsigned char> resident(pages);
    // Unreadable, it is no room the limit refused.
    if (mincore(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, resident.data()) != 0)
        return true;
    bool whole = true;
    for (std::size_t first = 0; first < pages;) {
        std::size_t last = first;
        while (last < pages && (resident[last] & 1) != 0)
            ++last;
        if (last > first)
            whole = LockRange(mapping.start + first * page, mapping.start + last * page) && whole;
        first = last + 1;
    }
    return whole;
}

}  // namespace

bool LockAll() { return mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0; }

bool LockWorkingSet(std::initializer_list<const char*> objects) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    TouchStack();
    const std::vector<Mapping> mappings = ReadMappings();
    // The program is the file this code was linked into.
    const auto here = reinterpret_cast<std::uintptr_t>(&LockWorkingSet);
    std::string program;
    for (const Mapping& mapping : mappings)
        if (here >= mapping.start && here < mapping.end)
            program = mapping.path;
    const auto named = [&](const Mapping& mapping) {
        if (!program.empty() && mapping.path == program)
            return true;
        for (const char* object : objects)
            if (FileName(mapping.path).starts_with(object))
                return true;
        return false;
    };
    const auto stack = [](const Mapping& mapping) { return mapping.path == "[stack]"; };
    const auto privateWritable = [](const Mapping& mapping) {
        return mapping.perms[1] == 'w' && mapping.perms[3] == 'p';
    };
    // Each range is tried whatever became of the one before: a large one
    // left out may leave room for the smaller ones after it.
    bool whole = true;
    for (const Mapping& mapping : mappings)
        if (stack(mapping))
            whole = LockResident(mapping, page) && whole;
    for (const Mapping& mapping : mappings)
        if (privateWritable(mapping) && !stack(mapping))
            whole = LockResident(mapping, page) && whole;
    for (const char* perms : {"r-xp", "r--p"})
        for (const Mapping& mapping : mappings)
            if (named(mapping) && std::string_view(mapping.perms) == perms)
                whole = LockRange(mapping.start, mapping.end) && whole;
    return whole;
}

}  // namespace MemoryLock
