#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <functional>
#include <initializer_list>

// Finds copies of secrets the program leaves behind. A copy counts when it
// is in the process's writable memory (heap, stacks, anonymous and data
// mappings, read through /proc/self/mem) or was in a block the process freed
// while the watch was on: a block freed without being overwritten is soon
// given out again, and its text would no longer be found. (Under
// AddressSanitizer freed blocks stay in quarantine, untouched, and the
// memory read finds them.)
//
// The secrets must sit in read-only memory (literals: see LiteralBytes), or
// they count themselves. One watch at a time, of at most 16 secrets (those
// added included).
class SecretWatch {
public:
    explicit SecretWatch(std::initializer_list<QByteArrayView> secrets);
    SecretWatch(const SecretWatch&) = delete;
    SecretWatch& operator=(const SecretWatch&) = delete;
    ~SecretWatch();

    // A secret known only once the program has made it (a key derived from
    // a file's salt): blocks freed before it was added are not counted.
    void Add(QByteArrayView secret);

    // Copies of one of the watched secrets in memory now, plus the blocks
    // freed with it inside since the watch began.
    int CopiesLeft(QByteArrayView secret) const;

    // Copies of a text in the process's writable memory now, as a core dump
    // would hold them; freed blocks count only while they still hold it.
    // Needs no watch; the text must be a literal too.
    static int InMemory(QByteArrayView text);
    // Hands each of those copies to `seen`, with the bytes after it (as far as
    // the search read at once; valid only during the call, which must not
    // allocate anything that holds the text).
    static void ForEachInMemory(QByteArrayView text, const std::function<void(QByteArrayView)>& seen);

    // Whether the heap can be searched at all. ThreadSanitizer's heap is one
    // reservation of terabytes, which the search passes over as it passes
    // over a sanitizer's shadow memory: a test that counts copies skips there.
    static bool CanSearch();
};

// The bytes of a literal as it sits in the program's read-only data.
template <std::size_t N>
QByteArrayView LiteralBytes(const char (&text)[N]) {
    return QByteArrayView(text, N - 1);
}
template <std::size_t N>
QByteArrayView LiteralBytes(const char16_t (&text)[N]) {
    return QByteArrayView(reinterpret_cast<const char*>(text), (N - 1) * sizeof(char16_t));
}
