#include "lists/SortOrder.h"

#include "lists/CollationKeys.h"
#include "lists/ParallelSort.h"

#include <QCollator>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Sorts rows by numbers made of their texts a piece at a time (a row's
// `chunk`): the rows by their first chunks, then each group that shares one
// by the next chunks, and so on; a group whose texts ended within the chunk
// it shares (`ended` of it) keeps the order the rows came in (`place`). Each
// text is read once per chunk, in a pass over one group's rows, and long
// shared beginnings (many entries of one kind) cost a few passes over
// numbers instead of comparing the texts again at every step of a sort.
// `rechunk(row, depth)` sets the row's chunk to its text from `depth`, and
// `step(chunk)` says how far on a chunk reaches; `ahead(row, depth)` asks
// early for what that reads.
template <typename Row, typename Step, typename Ended, typename Rechunk, typename Ahead>
void SortByChunks(Row* first, Row* last, const Step& step, const Ended& ended, const Rechunk& rechunk,
                  const Ahead& ahead) {
    struct Group {
        Row* begin;
        Row* end;
        qsizetype depth;  // of the chunks its rows hold
    };
    // The texts lie anywhere: the one a few rows on is asked for early.
    constexpr qsizetype kLookAhead = 8;
    std::vector<Group> work{{first, last, 0}};
    while (!work.empty()) {
        const Group group = work.back();
        work.pop_back();
        std::sort(group.begin, group.end, [](const Row& a, const Row& b) { return a.chunk < b.chunk; });
        for (Row* same = group.begin; same != group.end;) {
            const quint64 chunk = same->chunk;
            Row* const end = std::find_if(same, group.end, [chunk](const Row& row) { return row.chunk != chunk; });
            if (end - same > 1) {
                if (ended(chunk)) {
                    std::sort(same, end, [](const Row& a, const Row& b) { return a.place < b.place; });
                } else {
                    const qsizetype depth = group.depth + step(chunk);
                    for (Row* row = same; row != end; ++row) {
                        if (end - row > kLookAhead)
                            ahead(row[kLookAhead], depth);
                        rechunk(*row, depth);
                    }
                    work.push_back({same, end, depth});
                }
            }
            same = end;
        }
    }
}

// Texts as the C locale's collator compares them with case ignored: each
// UTF-16 unit in turn, by the case-folded value of its character (a pair of
// surrogates counts at its second unit as the whole character's folded
// value, a lone surrogate as itself), a text that runs out first before a
// longer one. Equal texts keep the order they came in.
//
// Each part of the rows is sorted a few folded units at a time, packed in
// one number kept beside each row (each unit folded once): six of ASCII, at
// least two of any kind. Rows are split into
// parts by their first units (the texts compared only where those are alike)
// before that.
class FoldedSort {
public:
    struct Row {
        quint64 chunk;  // folded units from the run's depth (see Chunk)
        const char16_t* text;
        quint32 size;  // a list cell's text stays far below 4 G units
        int place;     // in the order the rows came
        int row;
    };

    static Row MakeRow(QStringView text, size_t place, int row) {
        return {Chunk(text, 0), text.utf16(), quint32(text.size()), int(place), row};
    }

    // Sorts the rows, which all start unsorted at depth 0.
    static void SortRows(Row* first, Row* last) {
        SortByChunks(
            first, last, [](quint64 chunk) { return UnitsIn(chunk).units; },
            [](quint64 chunk) { return UnitsIn(chunk).ended; },
            [](Row& row, qsizetype depth) { row.chunk = Chunk(QStringView(row.text, qsizetype(row.size)), depth); },
            [](const Row& row, qsizetype depth) { __builtin_prefetch(row.text + depth); });
    }

    // The order the sort gives, for rows not sorted yet (their chunks hold
    // their first units): most rows differ there, and their comparison then
    // reads no text.
    static bool BeforeUnsorted(const Row& a, const Row& b) {
        return a.chunk != b.chunk ? a.chunk < b.chunk : Before(a, b);
    }

    // The order the sort gives, on the texts themselves.
    static bool Before(const Row& a, const Row& b) {
        const qsizetype common = qsizetype(std::min(a.size, b.size));
        const QStringView x(a.text, qsizetype(a.size));
        const QStringView y(b.text, qsizetype(b.size));
        for (qsizetype at = 0; at < common; ++at) {
            // Equal units fold alike: a low surrogate's value depends on the
            // unit before, and that one was alike in both too (no character
            // folds to a surrogate).
            if (a.text[at] == b.text[at])
                continue;
            const char32_t folded = Folded(x, at);
            const char32_t other = Folded(y, at);
            if (folded != other)
                return folded < other;
        }
        return a.size != b.size ? a.size < b.size : a.place < b.place;
    }

private:
    // A chunk holds codes from its highest bit down, each one more than a
    // unit's folded value: below 128 in 8 bits ("0" and 7 bits), any other
    // in 22 ("1" and 21 bits: one more than the largest character), and the
    // text's end as 8 bits of 0; the bits after the last code are 0. A code
    // is written only while 22 bits are left, so that two texts alike up to
    // a unit both have room for it, whatever it is: chunks then order as
    // their texts do, and equal chunks hold the same units.
    static constexpr int kSmallBits = 8;
    static constexpr int kLargeBits = 22;

    static quint64 Chunk(QStringView text, qsizetype skip) {
        quint64 chunk = 0;
        int left = 64;
        for (qsizetype at = skip; left >= kLargeBits; ++at) {
            if (at >= text.size())
                break;  // the end's code is all 0
            const quint64 code = quint64(Folded(text, at)) + 1;
            if (code < 128) {
                left -= kSmallBits;
                chunk |= code << left;
            } else {
                left -= kLargeBits;
                chunk |= (quint64(1) << (kLargeBits - 1) | code) << left;
            }
        }
        return chunk;
    }

    // The units a chunk holds, and whether its text ended there.
    struct Held {
        qsizetype units;
        bool ended;
    };
    static Held UnitsIn(quint64 chunk) {
        qsizetype units = 0;
        for (int left = 64; left >= kLargeBits; ++units) {
            if (chunk >> (left - 1) & 1) {
                left -= kLargeBits;
            } else {
                left -= kSmallBits;
                if ((chunk >> left & 0x7F) == 0)
                    return {units, true};
            }
        }
        return {units, false};
    }

    // The folded value of the unit at `at`.
    static char32_t Folded(QStringView text, qsizetype at) {
        const char16_t code = text.utf16()[at];
        if (code < 0x80)
            return code >= u'A' && code <= u'Z' ? char32_t(code + (u'a' - u'A')) : char32_t(code);
        if (QChar::isLowSurrogate(code) && at > 0 && QChar::isHighSurrogate(text.utf16()[at - 1]))
            return QChar::toCaseFolded(QChar::surrogateToUcs4(text.utf16()[at - 1], code));
        return QChar::toCaseFolded(char32_t(code));
    }
};

// A row's sort key with 8 of its bytes beside it: most rows differ in the
// first ones, and their comparison then reads no key. A part's rows are
// sorted 8 bytes of their keys at a time.
struct KeyedPlace {
    quint64 chunk;  // 8 bytes of the key from the sort's depth, the first one highest, 0 past its end
    const char* key;
    int place;  // in the order the rows came
    int row;
};

// The key's 8 bytes from `depth`, which is no further than its end.
quint64 KeyChunk(const char* key, qsizetype depth) {
    quint64 chunk = 0;
    int bytes = 0;
    for (const char* at = key + depth; bytes < 8 && at[bytes] != 0; ++bytes)
        chunk = chunk << 8 | uchar(at[bytes]);
    return bytes == 0 ? 0 : chunk << 8 * (8 - bytes);
}

KeyedPlace MakeKeyedPlace(const char* key, size_t place, int row) { return {KeyChunk(key, 0), key, int(place), row}; }

// The order for rows not sorted yet, whose chunks hold their keys' first bytes.
bool KeyedBefore(const KeyedPlace& a, const KeyedPlace& b) {
    if (a.chunk != b.chunk)
        return a.chunk < b.chunk;
    // The same first bytes; a key that ended there has a 0 at its last.
    const int compared = (a.chunk & 0xFF) == 0 ? 0 : std::strcmp(a.key + 8, b.key + 8);
    return compared != 0 ? compared < 0 : a.place < b.place;
}

void SortKeyed(KeyedPlace* first, KeyedPlace* last) {
    SortByChunks(
        first, last, [](quint64) { return qsizetype(8); }, [](quint64 chunk) { return (chunk & 0xFF) == 0; },
        [](KeyedPlace& row, qsizetype depth) { row.chunk = KeyChunk(row.key, depth); },
        [](const KeyedPlace& row, qsizetype depth) { __builtin_prefetch(row.key + depth); });
}

// Sorts `rows` with `sort`, whose items each keep their row and the place
// it came from: when the sort fails after rows have begun going to their
// new places, every row goes back to its own.
template <typename Item, typename Make, typename Remake, typename Less, typename SortPart>
void Reorder(ParallelSort<Item>& sort, std::vector<int>& rows, const Make& make, const Remake& remake, const Less& less,
             const SortPart& sortPart) {
    try {
        sort.Sort(make, remake, less, sortPart, [&rows](size_t at, const Item& item) { rows[at] = item.row; });
    } catch (...) {
        if (sort.Putting()) {
            const Item* const items = sort.Items();
            for (size_t at = 0; at < rows.size(); ++at)
                rows[size_t(items[at].place)] = items[at].row;
        }
        throw;
    }
}

}  // namespace

bool SortOrder::Sort(const TextColumn& texts, std::vector<int>& rows, const QCollator& collator) {
    if (rows.size() < 2)
        return true;
    try {
        if (Folded(collator))
            FoldedOrder(texts, rows);
        else
            CollatedOrder(texts, rows, collator);
        return true;
    } catch (...) {
        return false;
    }
}

// The C locale's sort keys would not ignore case as its comparison does;
// folded texts order exactly as that comparison.
bool SortOrder::Folded(const QCollator& collator) { return collator.locale().language() == QLocale::C; }

// The language tag alone would not do: it is "en" for the C locale and for
// en_US alike, whose orders differ.
QString SortOrder::OrderName(const QCollator& collator) {
    if (Folded(collator))
        return QStringLiteral("C");
    return collator.locale().bcp47Name() + u'/' + QString::number(int(collator.caseSensitivity())) +
           QString::number(int(collator.numericMode())) + QString::number(int(collator.ignorePunctuation()));
}

// The rows are read while the items are made and written only once every
// part is in its place.
void SortOrder::FoldedOrder(const TextColumn& texts, std::vector<int>& rows) {
    using Row = FoldedSort::Row;
    ParallelSort<Row> sort(rows.size(), ParallelSort<Row>::Workers(rows.size()));
    const auto make = [&](size_t, size_t place) {
        return FoldedSort::MakeRow(texts.At(rows[place]), place, rows[place]);
    };
    Reorder(
        sort, rows, make, make, [](const Row& a, const Row& b) { return FoldedSort::BeforeUnsorted(a, b); },
        [](size_t, Row* first, Row* last) { FoldedSort::SortRows(first, last); });
}

void SortOrder::CollatedOrder(const TextColumn& texts, std::vector<int>& rows, const QCollator& collator) {
    ParallelSort<KeyedPlace> sort(rows.size(), ParallelSort<KeyedPlace>::Workers(rows.size()));
    // One per worker: an ICU collation serves one thread at a time.
    std::vector<std::unique_ptr<CollationKeys>> keys;
    for (size_t worker = 0; worker < sort.WorkerCount(); ++worker) {
        keys.push_back(std::make_unique<CollationKeys>(collator));
        // QCollator's keys would all be alike (empty): the order stays.
        if (!keys.back()->IsValid())
            return;
    }
    // Each row's key is made once, where its part is found, and kept here
    // for the row to be made again where its part lies.
    const std::unique_ptr<const char*[]> keyOf = std::make_unique_for_overwrite<const char*[]>(rows.size());
    Reorder(
        sort, rows,
        [&](size_t worker, size_t place) {
            keyOf[place] = keys[worker]->Key(texts.At(rows[place]));
            return MakeKeyedPlace(keyOf[place], place, rows[place]);
        },
        [&](size_t, size_t place) { return MakeKeyedPlace(keyOf[place], place, rows[place]); },
        [](const KeyedPlace& a, const KeyedPlace& b) { return KeyedBefore(a, b); },
        [](size_t, KeyedPlace* first, KeyedPlace* last) { SortKeyed(first, last); });
}
