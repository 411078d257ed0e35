#pragma once

#include "platform/WipingAllocator.h"

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Capitals of UTF-8 text in UTF-8, exactly those QString::fromUtf8(text)
// .toUpper() makes, without making a string: the find puts every text of
// every entry in capitals, ASCII eight bytes at a time, other characters
// from a table taken from QString::toUpper itself (some become two or three
// characters: "ß" is "SS").
class Capitals {
public:
    // The capitals of the text, written to `buffer`; nullopt for text that is
    // not well-formed UTF-8.
    static std::optional<std::string_view> OfUtf8(std::string_view text, WipedBytes& buffer);
    // Eight ASCII bytes in capitals.
    static quint64 OfAscii(quint64 eightBytes);

private:
    // What each character from U+0080 to U+FFFF becomes, in UTF-8.
    struct Entry {
        char bytes[15];
        quint8 size;
    };
    Capitals();
    static const Capitals& Table();

    std::vector<Entry> entries_;
};
