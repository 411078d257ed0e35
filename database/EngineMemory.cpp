#include "database/EngineMemory.h"

#include "platform/SecretText.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// The engine's own methods, which these wrap.
sqlite3_mem_methods gEngineHeap{};

void FreeWiped(void* block) {
    if (!block)
        return;
    SecretText::WipeBytes(block, size_t(gEngineHeap.xSize(block)));
    gEngineHeap.xFree(block);
}

// The C library's realloc frees the block it moves from, and the end it cuts
// off a block it shrinks, as they are: the block is moved here instead, and
// the old one overwritten. The engine grows few blocks (strings it builds,
// arrays of a statement), never a page of its cache.
void* ReallocWiped(void* block, int size) {
    void* moved = gEngineHeap.xMalloc(size);
    if (!moved)
        return nullptr;  // the old block stays, as realloc leaves it
    std::memcpy(moved, block, size_t(std::min(size, gEngineHeap.xSize(block))));
    FreeWiped(block);
    return moved;
}

int Configure() {
    int rc = sqlite3_config(SQLITE_CONFIG_GETMALLOC, &gEngineHeap);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_mem_methods wiping = gEngineHeap;
    wiping.xFree = FreeWiped;
    wiping.xRealloc = ReallocWiped;
    rc = sqlite3_config(SQLITE_CONFIG_MALLOC, &wiping);
    // The engine copies the methods it is given.
    return rc;
}

}  // namespace

bool EngineMemory::WipeFreedBlocks() {
    static const int done = Configure();
    return done == SQLITE_OK;
}
