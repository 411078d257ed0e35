// Linked into every test program of the AddressSanitizer build only.
// OpenSSL's key derivation allocates and frees blocks in each of its
// rounds; through the sanitizer's allocator (a stack trace and a quarantine
// for every block) one derivation costs twenty times its processor time,
// and most of the time of the tests that open encrypted files again and
// again went there. OpenSSL is not built with the sanitizer, which checks
// none of its reads and writes anyway, so its blocks come from the C
// library's own allocator (the leak check then no longer sees them).
// Neither our code nor the database engine frees a block OpenSSL made, nor
// hands it one of theirs to free.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdio>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

void* Allocate(std::size_t size, const char*, int) { return __libc_malloc(size); }
void* Reallocate(void* block, std::size_t size, const char*, int) { return __libc_realloc(block, size); }
void Free(void* block, const char*, int) { __libc_free(block); }

// Before main, so before OpenSSL's first block: it takes other functions
// only until then. Should that ever change, the tests only run slower.
[[maybe_unused]] const bool kCryptoOnCHeap = [] {
    if (CRYPTO_set_mem_functions(Allocate, Reallocate, Free))
        return true;
    std::fputs("OpenSSL allocated before the tests could hand it the C library's allocator\n", stderr);
    return false;
}();

}  // namespace
