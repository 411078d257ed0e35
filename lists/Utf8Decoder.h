#pragma once

#include <QChar>
#include <QtGlobal>

#include <cstddef>
#include <string_view>

// UTF-8 read as QString::fromUtf8 reads it, for code that decodes a query's
// bytes itself rather than make a string of each (a list column filled from
// a query, the find looking at every text of every entry). Every well-formed
// character is itself, noncharacters and a byte-order mark inside the text
// included; a byte-order mark at the very start is dropped. Anything not well
// formed (overlong forms, surrogates, values past U+10FFFF, cut sequences,
// stray bytes) Qt replaces by rules of its own, so such text is left to Qt.
class Utf8Decoder {
public:
    // The high bit of each of eight bytes read as one word: a word of ASCII
    // has none of them set, so code that reads eight bytes at a time skips
    // ASCII with one test.
    static constexpr quint64 kHighBits = 0x8080808080808080ULL;

    // The character whose UTF-8 starts at text[at] (a byte from 0x80 up),
    // and its length in bytes in `length`: 0 when no well-formed character
    // starts there. Always inline: it runs once per character beyond ASCII
    // of every text the find looks at, and a call costs a tenth of a search.
    Q_ALWAYS_INLINE static char32_t Next(std::string_view text, size_t at, size_t& length) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
        const auto follows = [&](size_t i) { return at + i < text.size() && (byte(i) & 0xC0) == 0x80; };
        length = 0;
        const unsigned char lead = byte(0);
        if (lead >= 0xC2 && lead <= 0xDF && follows(1)) {
            length = 2;
            return char32_t(lead & 0x1F) << 6 | (byte(1) & 0x3F);
        }
        if (lead >= 0xE0 && lead <= 0xEF && follows(1) && follows(2)) {
            const char32_t character = char32_t(lead & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
            if (character >= 0x800 && !QChar::isSurrogate(character))
                length = 3;
            return character;
        }
        if (lead >= 0xF0 && lead <= 0xF4 && follows(1) && follows(2) && follows(3)) {
            const char32_t character = char32_t(lead & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
                                       char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
            if (character >= 0x10000 && character <= 0x10FFFF)
                length = 4;
            return character;
        }
        return 0;
    }

    // Where QString::fromUtf8 starts reading the text: past a byte-order mark
    // at its start.
    static size_t Start(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

    // Whether the text is well-formed UTF-8, which QString::fromUtf8 reads
    // character for character (but for a byte-order mark at the start).
    static bool IsWellFormed(std::string_view text);

    // The UTF-16 QString::fromUtf8 makes of well-formed UTF-8, written from
    // `out` on (at most one unit per byte): the end of what was written, or
    // nullptr when the text is not well formed.
    static char16_t* ToUtf16(std::string_view text, char16_t* out);
};
