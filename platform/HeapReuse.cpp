#include "platform/HeapReuse.h"

#include <malloc.h>

// Blocks up to 32 MB (the most the C library allows) come from the heap,
// and up to 64 MB of free memory stays at its top. Setting them also stops
// the library from moving the first limit on its own.
void HeapReuse::Apply() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
