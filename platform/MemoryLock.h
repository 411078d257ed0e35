#pragma once

#include <initializer_list>

// Keeps a process's pages in memory: a page that has to be read back from
// the disk while the process holds something other processes wait for (an
// X server grab) makes them wait for the disk too.
namespace MemoryLock {

// Every page of the process, now and as it maps more, locked as it is first
// touched. False when the system refuses: the user's limit on locked memory
// is below all the process maps, shared libraries included.
bool LockAll();

// What can be locked within that limit, for a process whose work from now
// on runs through code it has mostly run already: range by range, each one
// left out when the limit has no room for it, in this order:
//   - its stack, the next pages below the caller touched first;
//   - the pages of its private writable memory (heap, anonymous memory, the
//     data of the program and its libraries) that are in memory now;
//   - the whole code, then the whole read-only data, of the program and of
//     the shared objects whose file names begin with one of `objects`
//     (code that first runs later is locked too).
// False when the limit left any of it out.
[[nodiscard]] bool LockWorkingSet(std::initializer_list<const char*> objects);

}  // namespace MemoryLock
