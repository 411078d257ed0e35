#pragma once

#include "platform/WipingAllocator.h"

#include <string>
#include <string_view>

// What the find's SQL function hands back through the engine for an entry it
// found, and reads again from the query's rows: which columns hold the
// search text, whether the entry is behind a secure code, its description,
// and when asked for the texts of its columns with hits (none for an entry
// with a secure code). Kept in the bytes of one value, so that a found entry
// costs the engine one copy; the texts are views into those bytes (or, when
// written, into the entry's columns).
class FoundRecord {
public:
    enum Bit : int {
        DescriptionBit = 1,
        FieldNameBit = 2,
        FieldValueBit = 4,
        FileBit = 8,
        NotesBit = 16,
        SecuredBit = 32,
    };
    // The columns after the description, in the order their hits are listed.
    static constexpr int kTextBits[] = {FieldNameBit, FieldValueBit, FileBit, NotesBit};

    int hits = 0;  // Bits
    std::string_view description;
    std::string_view texts[4];  // field names, field values as shown, file, notes: those with hits

    // The bytes: the hits, then the description and the text of each column
    // with a hit, each as its length and its UTF-8 bytes.
    void Write(bool withTexts, WipedBytes& out) const;
    // false when the bytes are not such a record.
    bool Read(std::string_view bytes, bool withTexts);

private:
    bool hasTexts(bool withTexts) const { return withTexts && !(hits & SecuredBit); }
};
