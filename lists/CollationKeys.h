#pragma once

#include <QStringView>

#include <memory>
#include <vector>

class QCollator;
struct UCollator;

// The sort keys of texts, byte for byte as a QCollator of a real locale makes
// them (QCollatorSortKey): its ICU collation set up the same way. QCollator
// gives a key only as an object of its own, two allocations and a hundred
// bytes a text; here the keys lie one after another in a few large blocks,
// and a key's first bytes can be kept beside a row so that most comparisons
// read no key at all. One object serves one thread at a time.
class CollationKeys {
public:
    // Keys in the order of `collator`, whose locale must not be the C locale.
    explicit CollationKeys(const QCollator& collator);
    ~CollationKeys();
    CollationKeys(const CollationKeys&) = delete;
    CollationKeys& operator=(const CollationKeys&) = delete;

    // False when the locale's collation could not be set up as QCollator's.
    bool IsValid() const { return collator_ != nullptr; }

    // The key of `text`: bytes that end in a 0 and hold no other, in the
    // collator's order when compared as unsigned bytes (strcmp). Valid while
    // this object lives.
    const char* Key(QStringView text);

private:
    // The key's length with its 0, written to `at` when it fits in `room`.
    size_t Write(QStringView text, char* at, size_t room) const;
    void NewBlock(size_t size);

    static constexpr size_t kBlockBytes = 64 * 1024;

    UCollator* collator_ = nullptr;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;  // where the next key goes in the last block
    size_t room_ = 0;       // bytes left there
};
