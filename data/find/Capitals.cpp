/*
 * Converts UTF-8 text to upper case into a reusable caller buffer, matching QString::toUpper. Runs
 * of eight ASCII bytes are changed in one 64-bit step; other characters up to U+FFFF come from a
 * table built once on first use, and characters above that go through QString each time. The
 * returned view points into the buffer.
 */
#include "data/find/Capitals.h"

#include "lists/Utf8Decoder.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Inline in the loop below, which every text of every entry passes.
Q_ALWAYS_INLINE quint64 AsciiCapitals(quint64 eightBytes) {
    constexpr quint64 kFromA = 0x1F1F1F1F1F1F1F1FULL;    // 0x80 - 'a': the high bit from 'a' up
    constexpr quint64 kBeyondZ = 0x0505050505050505ULL;  // 0x80 - '{': the high bit from '{' up
    // Holds only when every byte is below 0x80, so no addition carries into the next byte.
    // Example: 'q' (0x71) gives 0x90 and 0x76, so 0x80 stays for that byte, shifted to 0x20; 0x71
    // - 0x20 is 0x51, 'Q'.
    const quint64 small = (eightBytes + kFromA) & ~(eightBytes + kBeyondZ) & Utf8Decoder::kHighBits;
    return eightBytes - (small >> 2);  // 0x80 >> 2 is the distance from 'a' to 'A'
}

}  // namespace

quint64 Capitals::OfAscii(quint64 eightBytes) { return AsciiCapitals(eightBytes); }

// Slots below 0x80 and surrogates stay empty: ASCII never reaches the table, and a lone surrogate
// is no character.
Capitals::Capitals() : entries_(0x10000) {
    for (char32_t character = 0x80; character < 0x10000; ++character) {
        if (QChar::isSurrogate(character))
            continue;
        const QByteArray capitals = QString(QChar(character)).toUpper().toUtf8();
        Entry& entry = entries_[character];
        entry.size = quint8(std::min<qsizetype>(capitals.size(), sizeof entry.bytes));
        std::memcpy(entry.bytes, capitals.constData(), entry.size);
    }
}

const Capitals& Capitals::Table() {
    static const Capitals table;
    return table;
}

std::optional<std::string_view> Capitals::OfUtf8(std::string_view text, WipedBytes& buffer) {
    // No character has capitals more than three times as long as itself.
    if (buffer.size() < 3 * text.size())
        buffer.resize(3 * text.size());
    char* const start = buffer.data();
    char* to = start;
    const char* const in = text.data();
    const size_t size = text.size();
    const Capitals& table = Table();
    size_t at = Utf8Decoder::Start(text);
    while (at < size) {
        // Eight bytes at once only when all eight remain and none has its high bit set; otherwise
        // one byte or one character per turn.
        if (at + 8 <= size) {
            quint64 word;
            std::memcpy(&word, in + at, 8);
            if (!(word & Utf8Decoder::kHighBits)) {
                word = AsciiCapitals(word);
                std::memcpy(to, &word, 8);
                to += 8;
                at += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(in[at]);
        if (byte < 0x80) {
            *to++ = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
            ++at;
            continue;
        }
        size_t length = 0;
        const char32_t character = Utf8Decoder::Next(text, at, length);
        // A zero length marks bytes that are not a well-formed sequence; the whole call then gives
        // no result.
        if (length == 0)
            return std::nullopt;
        std::string_view capitals;
        std::string beyond;
        if (character < 0x10000) {
            const Entry& entry = table.entries_[character];
            capitals = std::string_view(entry.bytes, entry.size);
        } else {
            const char32_t single[] = {character};
            beyond = QString::fromUcs4(single, 1).toUpper().toStdString();
            capitals = beyond;
        }
        std::memcpy(to, capitals.data(), capitals.size());
        to += capitals.size();
        at += length;
    }
    return std::string_view(start, size_t(to - start));
}
