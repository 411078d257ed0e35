/*
 * Checks and decodes UTF-8 without building a QString. IsWellFormed walks the bytes, eight ASCII
 * bytes at a time where it can, and ToUtf16 writes UTF-16 units. Both hand each byte from 0x80 up
 * to Next, and a length of 0 from Next ends the walk with failure.
 */
#include "lists/Utf8Decoder.h"

#include <QtGlobal>

#include <cstring>

namespace {

// Whether the eight bytes from `at` on are all ASCII.
bool EightAscii(const char* at) {
    quint64 word;
    // memcpy reads the eight bytes whatever their alignment; the caller has already checked that
    // eight bytes remain.
    std::memcpy(&word, at, 8);
    return !(word & Utf8Decoder::kHighBits);
}

}  // namespace

bool Utf8Decoder::IsWellFormed(std::string_view text) {
    const char* const in = text.data();
    const size_t size = text.size();
    size_t at = 0;
    while (at < size) {
        // Most texts are ASCII: eight bytes of it at a time.
        if (at + 8 <= size && EightAscii(in + at)) {
            at += 8;
            continue;
        }
        // An ASCII byte reaches here when fewer than eight bytes are left or a non-ASCII byte lies
        // among the next eight, so it moves on one byte at a time.
        if (static_cast<unsigned char>(in[at]) < 0x80) {
            ++at;
            continue;
        }
        size_t length = 0;
        Next(text, at, length);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

char16_t* Utf8Decoder::ToUtf16(std::string_view text, char16_t* out) {
    const size_t size = text.size();
    // A leading byte-order mark is skipped, as QString::fromUtf8 skips it, so it writes no unit.
    for (size_t at = Start(text); at < size;) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            *out++ = lead;
            ++at;
            continue;
        }
        size_t length = 0;
        const char32_t character = Next(text, at, length);
        if (length == 0)
            return nullptr;
        at += length;
        // U+1F600 takes four bytes and writes the two units D83D DE00, while a three-byte
        // character writes one unit, so the output never has more units than the input has bytes.
        if (QChar::requiresSurrogates(character)) {
            *out++ = QChar::highSurrogate(character);
            *out++ = QChar::lowSurrogate(character);
        } else {
            *out++ = char16_t(character);
        }
    }
    return out;
}
