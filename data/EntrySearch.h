#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class Database;

// The columns a search looks at, in the order an entry's hits are listed.
enum class FindColumn { Description, FieldName, FieldValue, File, Notes };

struct FindOptions {
    bool wholeWord = false;      // only text between spaces (or the ends) that equals the search text
    bool caseSensitive = false;  // otherwise both texts are compared in capitals
};

// One column of one entry that holds the search text.
struct FindHit {
    qint64 categoryID = -1;
    QString category;  // the category's name
    qint64 entryID = -1;
    QString description;
    FindColumn column = FindColumn::Description;
    // The column's whole text; in field values a masked value is one "*" per
    // character. Empty for an entry behind a secure code.
    QString text;
    // The entry has a secure code: it is found by its description only, and
    // nothing else of it is given out.
    bool secured = false;
};

// Finds entries by text in one pass over all of them. Masked field values are
// never searched, and an entry with a secure code only by its description.
// The search text is matched literally: no character has a special meaning.
//
// Hits come grouped by category (categories in the order of their IDs), then
// by entry (in the order of their IDs), then by column in FindColumn order.
// Entries whose category is gone are not searched.
class EntrySearch {
public:
    explicit EntrySearch(Database& db) : db_(db) {}

    // Whether there is any entry; nullopt when the query failed (db.Error() tells why).
    [[nodiscard]] std::optional<bool> HasEntries();

    // Every hit of the search text (used as given; callers trim it). An empty
    // text finds nothing. nullopt when a query failed (db.Error() tells why).
    [[nodiscard]] std::optional<QList<FindHit>> Find(const QString& text, FindOptions options);
    // The same hits with every text left empty: for many hits, whose texts
    // HitText reads when they are shown.
    [[nodiscard]] std::optional<QList<FindHit>> FindWithoutTexts(const QString& text, FindOptions options);
    // The text Find gives the hit, read from its entry again (the empty text
    // when the entry is gone). nullopt when the query failed.
    [[nodiscard]] std::optional<QString> HitText(const FindHit& hit);

private:
    std::optional<QList<FindHit>> search(const QString& text, FindOptions options, bool withTexts);

    Database& db_;
};
