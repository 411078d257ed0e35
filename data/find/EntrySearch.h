#pragma once

#include "data/find/FindHit.h"
#include "data/find/FindOptions.h"
#include "data/find/FoundHits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class Database;

// Finds entries by text in one pass over all of them (on a large file split
// into parts read on several connections at once). Masked field values are
// never searched, and an entry with a secure code only by its description.
// The search text is matched literally: no character has a special meaning.
//
// Hits come grouped by category (categories in the order of their IDs), then
// by entry (in the order of their IDs), then by column in FindColumn order.
// Entries whose category is gone are not searched.
class EntrySearch {
public:
    // A search reads the entries in parts on `threads` connections at once;
    // 0 lets the file decide (one while it fits in the page cache, else one
    // per processor). Results are the same however many.
    explicit EntrySearch(Database& db, int threads = 0) : db_(db), threads_(threads) {}

    // Whether there is any entry; nullopt when the query failed (db.Error() tells why).
    [[nodiscard]] std::optional<bool> HasEntries();

    // Every hit of the search text (used as given; callers trim it). An empty
    // text finds nothing. nullopt when a query failed (db.Error() tells why).
    [[nodiscard]] std::optional<QList<FindHit>> Find(const QString& text, FindOptions options);
    // The same hits without their texts, kept small: for many hits, whose
    // texts HitText reads when they are shown.
    [[nodiscard]] std::optional<FoundHits> FindWithoutTexts(const QString& text, FindOptions options);
    // The text Find gives the hit, read from its entry again (the empty text
    // when the entry is gone). nullopt when the query failed.
    [[nodiscard]] std::optional<QString> HitText(const FindHit& hit);
    // How many connections the last search read the entries on at once (1:
    // this one alone; 0 before any search).
    int ThreadsUsed() const { return threadsUsed_; }

private:
    // Find, throwing when there is no memory for the hits.
    std::optional<QList<FindHit>> find(const QString& text, FindOptions options);
    // The hits in the order of their entries' IDs, and with texts also
    // each hit's text in `texts`. Throws when there is no memory for them.
    bool search(const QString& text, FindOptions options, FoundHits& hits, QStringList* texts);

    Database& db_;
    int threads_;
    int threadsUsed_ = 0;
};
