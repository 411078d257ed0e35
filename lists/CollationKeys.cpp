#include "lists/CollationKeys.h"

#include <QCollator>

#include <unicode/ucol.h>

#include <algorithm>
#include <new>

// Set up as QCollator sets up its ICU collation, so that the keys are the
// bytes its sort keys hold and compare as its comparison does. Like it, a
// setting ICU refuses leaves the rest.
CollationKeys::CollationKeys(const QCollator& collator) {
    const QByteArray name = collator.locale().bcp47Name().replace(u'-', u'_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(name.constData(), &status);
    // No memory for the collation fails the sort; a locale ICU does not
    // know leaves every key alike, as QCollator's are then.
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
    if (U_FAILURE(status)) {
        collator_ = nullptr;
        return;
    }
    const auto set = [this](UColAttribute attribute, UColAttributeValue value) {
        UErrorCode refused = U_ZERO_ERROR;
        ucol_setAttribute(collator_, attribute, value, &refused);
    };
    set(UCOL_NORMALIZATION_MODE, UCOL_ON);
    set(UCOL_STRENGTH, collator.caseSensitivity() == Qt::CaseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
    set(UCOL_NUMERIC_COLLATION, collator.numericMode() ? UCOL_ON : UCOL_OFF);
    set(UCOL_ALTERNATE_HANDLING, collator.ignorePunctuation() ? UCOL_SHIFTED : UCOL_NON_IGNORABLE);
}

CollationKeys::~CollationKeys() {
    if (collator_)
        ucol_close(collator_);
}

const char* CollationKeys::Key(QStringView text) {
    // A key that does not fit gives the length it needs, and is made again
    // in a new block.
    size_t length = Write(text, free_, room_);
    if (length > room_) {
        NewBlock(std::max(kBlockBytes, length));
        length = Write(text, free_, room_);
    }
    // Every key ICU makes has its level separators and its end: none means
    // it found no memory for its work, which fails the sort rather than
    // leave rows out of order.
    if (length == 0 || length > room_)
        throw std::bad_alloc();
    const char* const key = free_;
    free_ += length;
    room_ -= length;
    return key;
}

size_t CollationKeys::Write(QStringView text, char* at, size_t room) const {
    return size_t(ucol_getSortKey(collator_, text.utf16(), int32_t(text.size()), reinterpret_cast<uint8_t*>(at),
                                  int32_t(std::min<size_t>(room, INT32_MAX))));
}

void CollationKeys::NewBlock(size_t size) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    room_ = size;
}
