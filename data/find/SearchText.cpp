#include "data/find/SearchText.h"

#include "data/find/Capitals.h"
#include "data/find/MaskedValues.h"
#include "lists/Utf8Decoder.h"
#include "platform/SecretText.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Where the needle next stands in the text from `from` on; npos when nowhere.
// Looks at eight starting places at a time and compares only where both the
// first and the last byte of the needle fit: capitals make the first byte
// alone frequent.
size_t FindFrom(std::string_view text, std::string_view needle, size_t from) {
    constexpr size_t npos = std::string_view::npos;
    const size_t size = needle.size();
    if (from > text.size() || size > text.size() - from)
        return npos;
    if constexpr (std::endian::native != std::endian::little)
        return text.find(needle, from);
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    const char* const at = text.data();
    const size_t lastStart = text.size() - size;
    const quint64 first = kOnes * static_cast<unsigned char>(needle.front());
    const quint64 last = kOnes * static_cast<unsigned char>(needle.back());
    size_t start = from;
    for (; start + 7 <= lastStart; start += 8) {
        quint64 firsts;
        quint64 lasts;
        std::memcpy(&firsts, at + start, 8);
        std::memcpy(&lasts, at + start + size - 1, 8);
        const quint64 differ = (firsts ^ first) | (lasts ^ last);
        // A byte of zero marks a place to compare; a borrow may mark more
        // places after the first, which the comparison then turns down.
        quint64 places = (differ - kOnes) & ~differ & kHighBits;
        while (places) {
            const size_t place = start + size_t(std::countr_zero(places) / 8);
            if (std::memcmp(at + place, needle.data(), size) == 0)
                return place;
            places &= places - 1;
        }
    }
    for (; start <= lastStart; ++start)
        if (at[start] == needle.front() && at[start + size - 1] == needle.back() &&
            std::memcmp(at + start, needle.data(), size) == 0)
            return start;
    return npos;
}

size_t FindFrom(std::u16string_view text, std::u16string_view needle, size_t from) { return text.find(needle, from); }

// Whether the needle stands in the text; as a whole word only between spaces
// or the text's ends.
template <typename Text>
bool Holds(Text text, Text needle, bool wholeWord) {
    if (needle.empty() || needle.size() > text.size())
        return false;
    size_t from = 0;
    for (;;) {
        const size_t at = FindFrom(text, needle, from);
        if (at == Text::npos)
            return false;
        if (!wholeWord)
            return true;
        const size_t end = at + needle.size();
        const bool starts = at == 0 || text[at - 1] == ' ';
        const bool ends = end == text.size() || text[end] == ' ';
        if (starts && ends)
            return true;
        from = at + 1;
    }
}

std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

// Scratch space of the thread's searches, grown once. What an entry's texts
// leave in it is overwritten after each use (see Used): it would hold the
// last entry searched, masked values too, for as long as the thread lives.
WipedBytes& Scratch() {
    thread_local WipedBytes scratch;
    return scratch;
}

void Used(WipedBytes& scratch, size_t size) { SecretText::WipeBytes(scratch.data(), std::min(size, scratch.size())); }

}  // namespace

SearchText::SearchText(const QString& text, FindOptions options)
    : wholeWord_(options.wholeWord),
      caseSensitive_(options.caseSensitive),
      text_(options.caseSensitive ? text : text.toUpper()) {
    const QByteArray bytes = text_.toUtf8();
    utf8_.assign(bytes.constData(), size_t(bytes.size()));
    hasLineEnd_ = text_.contains(QLatin1Char('\n'));
    hasReplacement_ = text_.contains(QChar::ReplacementCharacter);
    findsNothing_ = text_.isEmpty() || !text_.isValidUtf16() || (wholeWord_ && text_.contains(QLatin1Char(' ')));
}

bool SearchText::Matches(std::string_view utf8) const {
    if (findsNothing_)
        return false;
    // UTF-8 is searched as it is: a needle of whole characters is only ever
    // found at the start of a character. Qt reads each well-formed character
    // where it stands and each byte of a broken one as U+FFFD, so the bytes
    // hold a needle exactly where Qt's reading does, unless the needle holds
    // U+FFFD itself: only then need the bytes be checked first.
    if (caseSensitive_) {
        if (!hasReplacement_ || Utf8Decoder::IsWellFormed(utf8))
            return Holds(utf8.substr(Utf8Decoder::Start(utf8)), std::string_view(utf8_), wholeWord_);
    } else {
        const auto capitals = Capitals::OfUtf8(utf8, Scratch());
        // Text that is not well formed leaves capitals of a part behind.
        const bool found = capitals && Holds(*capitals, std::string_view(utf8_), wholeWord_);
        Used(Scratch(), capitals ? capitals->size() : 3 * utf8.size());
        if (capitals)
            return found;
    }
    // Text that is not well formed is read as QString reads it.
    const QString read = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return Holds(Utf16(caseSensitive_ ? read : read.toUpper()), Utf16(text_), wholeWord_);
}

bool SearchText::MatchesValues(std::string_view values, std::string_view masks) const {
    // Leaving a value out only empties its line, so a needle that stays on
    // one line and is found there is also found in the values as stored:
    // only those few entries need their values rewritten.
    if (!hasLineEnd_ && !Matches(values))
        return false;
    if (!MaskedValues::Any(masks))
        return hasLineEnd_ ? Matches(values) : true;
    thread_local WipedBytes unmasked;
    MaskedValues::LeftOut(values, masks, unmasked);
    const bool found = Matches(unmasked);
    Used(unmasked, unmasked.size());
    return found;
}
