#include "data/find/EntrySearch.h"

#include "data/PartedRead.h"
#include "data/find/FindFunction.h"
#include "data/find/FoundRecord.h"
#include "data/find/MaskedValues.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "platform/SecretText.h"
#include "platform/ThreadCount.h"
#include "platform/WorkerThreads.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The columns of one entry that a hit's text comes from.
const char* const kOneEntry =
    "SELECT Description, FieldName, FieldValue, FieldMask, File, Notes FROM Passwords WHERE ID = ?";
// Whether there is any entry at all, without counting them.
const char* const kAnyEntry = "SELECT EXISTS (SELECT 1 FROM Passwords)";
const char* const kCategoriesInOrder = "SELECT ID, Category FROM Categories ORDER BY ID";
// The search (see FindFunction) runs once per entry of a range of IDs
// (OFFSET keeps the inner select a step of its own) and gives NULL, or what
// the results show of the entry.
const char* const kFindEntries =
    "SELECT ID, CategoryID, Found FROM (SELECT ID, CategoryID, "
    "brindlecove_find(?, ?, ?, ?, Description, FieldName, FieldValue, FieldMask, File, Notes, SecureCode) AS Found "
    "FROM Passwords WHERE %1 ORDER BY ID LIMIT -1 OFFSET 0) WHERE Found IS NOT NULL";
const char* const kIDRange = "SELECT min(ID), max(ID) FROM Passwords";
const char* const kPageCount = "PRAGMA page_count";
const char* const kPageSize = "PRAGMA page_size";
const char* const kCacheSize = "PRAGMA cache_size";

// What a pass over entries found, in the order of their IDs: each entry's
// result as the search function gave it, all in one buffer.
struct FoundPart {
    struct Row {
        qint64 id;
        int category;  // index of the entry's category
        size_t at;     // its result in bytes
        size_t size;
    };
    WipedBytes bytes;  // descriptions and texts of entries, overwritten as they are freed
    std::vector<Row> rows;
};

// Category IDs -> their place in the order of the IDs. A standard map, since
// Qt's hash ends the program when an insertion finds no memory rather than
// throwing, and the find must tell that as it tells every other.
using CategoryIndex = std::unordered_map<qint64, int>;

// One pass of the search query (the search text and options in `values`)
// over the entries of `range`, keeping the entries found that belong to a
// category.
bool FindEntries(Database& db, const QVariantList& values, const PartedRead::Range& range,
                 const CategoryIndex& categories, FoundPart& found) {
    const PartedRead::Query query = PartedRead::InRange(kFindEntries, values, range);
    return db.SQLSelectEach(query.sql, query.values, [&](const QueryRow& row) {
        // Only entries of existing categories count; category IDs are whole numbers.
        const auto known = row.IsInteger(1) ? categories.find(row.Integer(1)) : categories.end();
        const int category = known == categories.end() ? -1 : known->second;
        if (category < 0)
            return;
        const QByteArrayView result = row.Bytes(2);
        found.rows.push_back({row.Integer(0), category, found.bytes.size(), size_t(result.size())});
        found.bytes.append(result.data(), size_t(result.size()));
    });
}

// One thread while the whole file fits in the connection's page cache: a
// search then reads it from there, which beats other connections reading
// (and decrypting) the file again. A larger file is read from disk (and
// decrypted) by every search: then a thread per processor.
int ThreadsFor(Database& db) {
    const std::optional<qint64> pages = db.SQLSelectInteger(QString::fromLatin1(kPageCount));
    const std::optional<qint64> pageSize = db.SQLSelectInteger(QString::fromLatin1(kPageSize));
    const std::optional<qint64> cacheSize = db.SQLSelectInteger(QString::fromLatin1(kCacheSize));
    if (!pages || !pageSize || !cacheSize)
        return 1;
    // A negative size is in kibibytes, a positive one in pages.
    const qint64 cacheBytes = *cacheSize < 0 ? -*cacheSize * 1024 : *cacheSize * *pageSize;
    if (*pages * *pageSize <= cacheBytes)
        return 1;
    return ThreadCount::Usable();
}

// The search spread over `threads` connections of their own, each taking
// parts of the entries in turn: on a file larger than the page cache every
// search reads (and decrypts) every page again, which then runs on every
// processor at once. The parts in order, and in `used` how many threads
// read them. nullopt when no reader could be opened or a part failed.
std::optional<std::vector<FoundPart>> FindInParts(Database& db, int threads, const QVariantList& values,
                                                  const CategoryIndex& categories, int& used) {
    std::optional<qint64> low;
    std::optional<qint64> high;
    const bool ok = db.SQLSelectEach(QString::fromLatin1(kIDRange), {}, [&](const QueryRow& row) {
        if (row.IsInteger(0) && row.IsInteger(1)) {
            low = row.Integer(0);
            high = row.Integer(1);
        }
    });
    if (!ok || !low || !high)
        return std::nullopt;
    const std::vector<PartedRead::Range> ranges = PartedRead::Split(*low, *high, threads * PartedRead::kPartsPerThread);
    std::vector<FoundPart> parts(ranges.size());
    const auto readPart = [&](Database& reader, const PartedRead::Range& range, size_t part) {
        return FindEntries(reader, values, range, categories, parts[part]);
    };
    const std::optional<int> readers = PartedRead::Run(db, ranges, threads, false, readPart);
    if (!readers)
        return std::nullopt;
    used = *readers;
    return parts;
}

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The entry's hits in column order, and with `texts` their texts.
void AddHits(qint64 id, int category, const FoundRecord& entry, FoundHits& hits, QStringList* texts) {
    hits.AddEntry(id, category, QByteArrayView(entry.description.data(), qsizetype(entry.description.size())));
    const bool secured = entry.hits & FoundRecord::SecuredBit;
    if (entry.hits & FoundRecord::DescriptionBit) {
        hits.AddHit(FindColumn::Description, secured);
        if (texts)
            *texts << (secured ? QString() : Utf8(entry.description));
    }
    const FindColumn columns[] = {FindColumn::FieldName, FindColumn::FieldValue, FindColumn::File, FindColumn::Notes};
    for (int i = 0; i < 4; ++i) {
        if (!(entry.hits & FoundRecord::kTextBits[i]))
            continue;
        hits.AddHit(columns[i], secured);
        if (texts)
            *texts << Utf8(entry.texts[i]);
    }
}

}  // namespace

std::optional<QString> EntrySearch::HitText(const FindHit& hit) {
    if (hit.secured)
        return QString();
    std::optional<QString> text;
    const bool ok = db_.SQLSelectEach(QString::fromLatin1(kOneEntry), {hit.entryID}, [&](const QueryRow& row) {
        thread_local WipedBytes shown;
        switch (hit.column) {
        case FindColumn::Description:
            text = row.Text(0);
            break;
        case FindColumn::FieldName:
            text = row.Text(1);
            break;
        case FindColumn::FieldValue: {
            const std::string_view values(row.Bytes(2).data(), size_t(row.Bytes(2).size()));
            const std::string_view masks(row.Bytes(3).data(), size_t(row.Bytes(3).size()));
            const std::string_view stars = MaskedValues::Shown(values, masks, shown);
            text = QString::fromUtf8(stars.data(), qsizetype(stars.size()));
            SecretText::WipeBytes(shown.data(), shown.size());
            break;
        }
        case FindColumn::File:
            text = row.Text(4);
            break;
        case FindColumn::Notes:
            text = row.Text(5);
            break;
        }
    });
    if (!ok)
        return std::nullopt;
    return text ? text : QString();
}

std::optional<bool> EntrySearch::HasEntries() {
    auto rs = db_.SQLSelect(QString::fromLatin1(kAnyEntry));
    if (!rs || db_.Error() || rs->IsEOF())
        return std::nullopt;
    const bool any = rs->IdxField(1).IntegerValue() != 0;
    rs->Close();
    return any;
}

std::optional<QList<FindHit>> EntrySearch::Find(const QString& text, FindOptions options) {
    try {
        return find(text, options);
    } catch (...) {
        // No memory for the hits: no results, and the connection's error
        // says why. The threads' failures come back as the read's error.
        db_.SetErrorFrom(std::current_exception());
    }
    return std::nullopt;
}

std::optional<QList<FindHit>> EntrySearch::find(const QString& text, FindOptions options) {
    FoundHits found;
    QStringList texts;
    if (!search(text, options, found, &texts))
        return std::nullopt;
    const std::vector<qsizetype> from = found.GroupByCategory();
    QList<FindHit> hits;
    hits.reserve(found.Size());
    for (qsizetype i = 0; i < found.Size(); ++i) {
        hits << found.At(i);
        hits.back().text = texts.at(from[size_t(i)]);
    }
    return hits;
}

std::optional<FoundHits> EntrySearch::FindWithoutTexts(const QString& text, FindOptions options) {
    try {
        FoundHits found;
        if (!search(text, options, found, nullptr))
            return std::nullopt;
        found.GroupByCategory();
        return found;
    } catch (...) {
        db_.SetErrorFrom(std::current_exception());
    }
    return std::nullopt;
}

bool EntrySearch::search(const QString& text, FindOptions options, FoundHits& hits, QStringList* texts) {
    auto rs = db_.SQLSelect(QString::fromLatin1(kCategoriesInOrder));
    if (!rs || db_.Error())
        return false;
    CategoryIndex categories;
    for (int index = 0; !rs->IsEOF(); rs->MoveNext(), ++index) {
        const qint64 id = rs->IdxField(1).IntegerValue();
        categories.insert_or_assign(id, index);
        hits.AddCategory(id, rs->IdxField(2).StringValue());
    }
    rs->Close();
    // Nothing holds an empty text, nor one with half of a pair of surrogates
    // (Qt reads none from a stored text; the query would hand on a "?").
    if (text.isEmpty() || !text.isValidUtf16())
        return true;
    if (!FindFunction::Register(db_))
        return false;

    const bool withTexts = texts != nullptr;
    const QVariantList values =
        PartedRead::Values({text, options.wholeWord ? 1 : 0, options.caseSensitive ? 1 : 0, withTexts ? 1 : 0});
    const int threads = threads_ > 0 ? threads_ : ThreadsFor(db_);
    std::optional<std::vector<FoundPart>> parts;
    // Other connections would not see changes not committed yet.
    if (threads > 1 && !db_.InTransaction())
        parts = FindInParts(db_, threads, values, categories, threadsUsed_);
    if (!parts) {
        threadsUsed_ = 1;
        parts.emplace(1);
        WorkerThreads::Taking("read", 0);  // the whole read, one piece
        if (!FindEntries(db_, values, PartedRead::kAll, categories, parts->front()))
            return false;
    }
    for (const FoundPart& part : *parts) {
        for (const FoundPart::Row& row : part.rows) {
            FoundRecord entry;
            if (entry.Read(std::string_view(part.bytes).substr(row.at, row.size), withTexts))
                AddHits(row.id, row.category, entry, hits, texts);
        }
    }
    return true;
}
