#pragma once

// The database engine's memory. The engine frees through the C library's
// allocator, which leaves a freed block as it was: the pages of an encrypted
// file, decrypted in the engine's page cache, and the rows it read would stay
// readable in the process's memory (and in a core dump) after the connection
// closed. Once set up, every block the engine frees is overwritten first.
class EngineMemory {
public:
    // Before the engine's first use (the engine takes its allocator only
    // then); later calls do nothing. False when the engine was in use
    // already and keeps the allocator it had.
    static bool WipeFreedBlocks();
};
