#include "platform/TextColumn.h"

TextColumn TextColumn::FromList(const QStringList& texts) {
    TextColumn column;
    qsizetype units = 0;
    for (const QString& text : texts)
        units += text.size();
    column.Reserve(texts.size(), units);
    for (const QString& text : texts)
        column.Append(text);
    return column;
}

QStringList TextColumn::ToList() const {
    QStringList texts;
    texts.reserve(Count());
    for (qsizetype row = 0; row < Count(); ++row)
        texts.append(Text(row));
    return texts;
}

void TextColumn::Reserve(qsizetype rows, qsizetype units) {
    ends_.reserve(rows);
    units_.reserve(units);
}

void TextColumn::Append(QStringView text) {
    units_.append(text);
    ends_.append(units_.size());
}

namespace {

// Decodes UTF-8 into `out` when it is plainly well formed: no broken or
// overlong sequence, no surrogate, nothing past U+10FFFF, and none of the
// characters a decoder may treat apart (noncharacters, the byte-order mark).
// The end of what it wrote; nullptr for anything else.
char16_t* DecodePlainUtf8(QByteArrayView utf8, char16_t* out) {
    const auto* in = reinterpret_cast<const uchar*>(utf8.data());
    const auto* const end = in + utf8.size();
    while (in < end) {
        const uchar lead = *in++;
        if (lead < 0x80) {
            *out++ = lead;
            continue;
        }
        char32_t character;
        int more;
        char32_t least;
        if (lead >= 0xC2 && lead <= 0xDF) {
            character = lead & 0x1F;
            more = 1;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            character = lead & 0x0F;
            more = 2;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            character = lead & 0x07;
            more = 3;
            least = 0x10000;
        } else {
            return nullptr;
        }
        if (end - in < more)
            return nullptr;
        for (int i = 0; i < more; ++i) {
            const uchar next = *in++;
            if ((next & 0xC0) != 0x80)
                return nullptr;
            character = character << 6 | (next & 0x3F);
        }
        const bool unusual = character < least || character > 0x10FFFF || QChar::isSurrogate(character) ||
                             QChar::isNonCharacter(character) || character == 0xFEFF;
        if (unusual)
            return nullptr;
        if (QChar::requiresSurrogates(character)) {
            *out++ = QChar::highSurrogate(character);
            *out++ = QChar::lowSurrogate(character);
        } else {
            *out++ = char16_t(character);
        }
    }
    return out;
}

}  // namespace

void TextColumn::AppendUtf8(QByteArrayView utf8) {
    // Decoded in place, without a string made; a text never has more units
    // than bytes. Anything unusual is left to Qt's decoder.
    const qsizetype start = units_.size();
    units_.resize(start + utf8.size());
    char16_t* const first = reinterpret_cast<char16_t*>(units_.data()) + start;
    if (const char16_t* const end = DecodePlainUtf8(utf8, first)) {
        units_.truncate(start + (end - first));
    } else {
        units_.truncate(start);
        units_.append(QString::fromUtf8(utf8));
    }
    ends_.append(units_.size());
}

void TextColumn::Replace(qsizetype row, QStringView text) {
    const qsizetype start = Start(row);
    const qsizetype grown = text.size() - (ends_[row] - start);
    units_.replace(start, ends_[row] - start, text.data(), text.size());
    for (qsizetype later = row; later < ends_.size(); ++later)
        ends_[later] += grown;
}

void TextColumn::Remove(qsizetype row) {
    const qsizetype start = Start(row);
    const qsizetype size = ends_[row] - start;
    units_.remove(start, size);
    ends_.remove(row);
    for (qsizetype later = row; later < ends_.size(); ++later)
        ends_[later] -= size;
}

void TextColumn::Resize(qsizetype rows) {
    if (rows < Count()) {
        ends_.resize(rows);
        units_.truncate(rows == 0 ? 0 : ends_.last());
        return;
    }
    ends_.insert(ends_.size(), rows - Count(), units_.size());
}

void TextColumn::Clear() {
    // Emptied, not cleared: a long list gives its memory back.
    units_ = QString();
    ends_ = QList<qsizetype>();
}
