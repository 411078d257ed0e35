#include "lists/SortOrder.h"

#include "lists/CollationKeys.h"
#include "lists/ParallelSort.h"

#include <QCollator>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Texts as the C locale's collator compares them with case ignored: each
// UTF-16 unit in turn, by the case-folded value of its character (a pair of
// surrogates counts at its second unit as the whole character's folded
// value, a lone surrogate as itself), a text that runs out first before a
// longer one. Equal texts keep the order they came in.
//
// Each run of rows is sorted three folded units at a time, packed in one
// number kept beside each row: the rows are sorted by their first three, then
// each group that shares them by the next three, and so on. Each unit is folded
// once, and long shared beginnings (many entries of one kind) cost a few
// passes over numbers instead of comparing the texts again at every step of a
// sort. The runs are then merged comparing the texts themselves.
class FoldedSort {
public:
    struct Row {
        quint64 chunk;  // three folded units from the run's depth, each one more than its value, 0 past the end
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
        std::vector<Run> work{{first, last, 0}};
        while (!work.empty()) {
            const Run run = work.back();
            work.pop_back();
            SortRun(run, work);
        }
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
    struct Run {
        Row* begin;
        Row* end;
        qsizetype depth;  // units its rows share
    };

    // Sorts the run by its rows' chunks; its parts that share them are
    // re-keyed by the next units and left in `work`.
    static void SortRun(const Run& run, std::vector<Run>& work) {
        std::sort(run.begin, run.end, [](const Row& a, const Row& b) { return a.chunk < b.chunk; });
        for (Row* same = run.begin; same != run.end;) {
            const quint64 chunk = same->chunk;
            Row* const end = std::find_if(same, run.end, [chunk](const Row& row) { return row.chunk != chunk; });
            if (end - same > 1) {
                if ((chunk & kLastUnitMask) == 0) {
                    // Ended within these units: equal texts, in the order they came.
                    std::sort(same, end, [](const Row& a, const Row& b) { return a.place < b.place; });
                } else {
                    const qsizetype depth = run.depth + kChunkUnits;
                    for (Row* row = same; row != end; ++row) {
                        // The texts lie anywhere: the one a few rows on is asked for early.
                        if (end - row > kLookAhead)
                            __builtin_prefetch(row[kLookAhead].text + depth);
                        row->chunk = Chunk(QStringView(row->text, qsizetype(row->size)), depth);
                    }
                    work.push_back({same, end, depth});
                }
            }
            same = end;
        }
    }

    static constexpr qsizetype kLookAhead = 8;
    static constexpr qsizetype kChunkUnits = 3;  // 21 bits each: one more than the largest character
    static constexpr int kUnitBits = 21;
    static constexpr quint64 kLastUnitMask = (quint64(1) << kUnitBits) - 1;

    static quint64 Chunk(QStringView text, qsizetype skip) {
        quint64 chunk = 0;
        for (qsizetype i = 0; i < kChunkUnits; ++i) {
            const qsizetype at = skip + i;
            chunk = chunk << kUnitBits | (at < text.size() ? quint64(Folded(text, at)) + 1 : 0);
        }
        return chunk;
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

// A row's sort key with its first bytes beside it: most rows differ there,
// and their comparison then reads no key.
struct KeyedPlace {
    quint64 head;  // the key's first 8 bytes, the first one highest, 0 past its end
    const char* key;
    int place;  // in the order the rows came
    int row;
};

KeyedPlace MakeKeyedPlace(const char* key, size_t place, int row) {
    quint64 head = 0;
    int bytes = 0;
    for (; bytes < 8 && key[bytes] != 0; ++bytes)
        head = head << 8 | uchar(key[bytes]);
    return {head << 8 * (8 - bytes), key, int(place), row};
}

bool KeyedBefore(const KeyedPlace& a, const KeyedPlace& b) {
    if (a.head != b.head)
        return a.head < b.head;
    // The same first bytes; a key that ended there has a 0 at its last.
    const int compared = (a.head & 0xFF) == 0 ? 0 : std::strcmp(a.key + 8, b.key + 8);
    return compared != 0 ? compared < 0 : a.place < b.place;
}

// Sorts `rows` with `sort`, whose items each keep their row and the place
// it came from: when the sort fails after the merge has begun putting rows
// in their new places, every row goes back to its own.
template <typename Item, typename Fill, typename Less, typename Ahead>
void Reorder(ParallelSort<Item>& sort, std::vector<int>& rows, const Fill& fill, const Less& less, const Ahead& ahead) {
    try {
        sort.Sort(fill, less, ahead, [&rows](size_t at, const Item& item) { rows[at] = item.row; });
    } catch (...) {
        if (sort.Merging()) {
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
        // The C locale's sort keys would not ignore case as its comparison
        // does; folded texts order exactly as that comparison.
        if (collator.locale().language() == QLocale::C)
            FoldedOrder(texts, rows);
        else
            CollatedOrder(texts, rows, collator);
        return true;
    } catch (...) {
        return false;
    }
}

// The rows are read while the runs are filled and written only in the
// merge, which starts once every run is sorted.
void SortOrder::FoldedOrder(const TextColumn& texts, std::vector<int>& rows) {
    using Row = FoldedSort::Row;
    ParallelSort<Row> sort(rows.size(), ParallelSort<Row>::Workers(rows.size()));
    Row* const items = sort.Items();
    Reorder(
        sort, rows,
        [&](size_t, auto run) {
            for (size_t place = run.begin; place < run.end; ++place)
                items[place] = FoldedSort::MakeRow(texts.At(rows[place]), place, rows[place]);
            FoldedSort::SortRows(items + run.begin, items + run.end);
        },
        FoldedSort::Before, [](const Row& row) { __builtin_prefetch(row.text); });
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
    KeyedPlace* const items = sort.Items();
    Reorder(
        sort, rows,
        [&](size_t worker, auto run) {
            CollationKeys& mine = *keys[worker];
            for (size_t place = run.begin; place < run.end; ++place)
                items[place] = MakeKeyedPlace(mine.Key(texts.At(rows[place])), place, rows[place]);
            std::sort(items + run.begin, items + run.end, KeyedBefore);
        },
        KeyedBefore, [](const KeyedPlace& item) { __builtin_prefetch(item.key + 8); });
}
