#pragma once

#include "lists/TextColumn.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Database;

// What the main window's entry list shows of one category: each entry's ID,
// description and secure code (for its picture), read from an index that
// holds just those columns, so that a large category is listed without
// reading its entries' fields and notes.
class EntryListing {
public:
    // Column by column, one text per entry, as the query gives them: what a
    // list fills from without a string per cell.
    struct Columns {
        TextColumn ids;  // the decimal digits of each entry's ID
        TextColumn descriptions;
        std::vector<bool> secured;  // whether the entry has a secure code (not only white space)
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
    [[nodiscard]] std::optional<Columns> Category(qint64 categoryId);

private:
    std::optional<Columns> read(qint64 categoryId);  // throws when there is no memory
    [[nodiscard]] bool readParts(int readers, qint64 from, qint64 last, qint64 categoryId, std::vector<Columns>& parts);

    Database& db_;
};
