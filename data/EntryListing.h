#pragma once

#include <QList>
#include <QString>

#include <optional>

class Database;

// What the main window's entry list shows of one category: each entry's ID,
// description and secure code (for its picture), read from an index that
// holds just those columns, so that a large category is listed without
// reading its entries' fields and notes.
class EntryListing {
public:
    struct Row {
        QString id;  // the decimal digits of the entry's ID
        QString description;
        QString secureCode;
    };

    explicit EntryListing(Database& db) : db_(db) {}

    // The index the listing reads. It changes no table and no result; a
    // database without it lists the same rows, only slower.
    static QString ListIndex();
    [[nodiscard]] bool AddListIndex();
    // The statement Category runs, taking the category's ID.
    static QString CategoryQuery();

    // The entries of the category, in ID order; none when the category does
    // not exist. nullopt when the query failed (the database's error says why).
    [[nodiscard]] std::optional<QList<Row>> Category(const QString& categoryId);

private:
    Database& db_;
};
