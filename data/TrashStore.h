#pragma once

#include "data/Entry.h"
#include "data/WriteResult.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class Database;

// One row of the trash as the trash list shows it.
struct TrashItem {
    qint64 id = -1;
    QString category;  // its category's name; "Unknown" when that is gone or has no name
    QString description;
};

// The trash (table Deleted): listing, reading, restoring into Passwords and
// deleting for good. Each change is one transaction that it commits itself;
// on failure it leaves the database's error state set and the transaction
// open for the caller to report and roll back, so the tables stay as they were.
class TrashStore {
public:
    // The category that takes restored entries whose own category is gone.
    static QString UnknownCategory();

    explicit TrashStore(Database& db) : db_(db) {}

    // Every trashed entry, in the order of their IDs. The trash table is made
    // first when the database lacks it. nullopt when that or the query failed.
    [[nodiscard]] std::optional<QList<TrashItem>> List();

    // A trashed entry; nullopt when it is gone (no error) or the query failed.
    [[nodiscard]] std::optional<Entry> Read(qint64 id);

    // Puts a trashed entry back into Passwords (it gets a new ID) and takes it
    // out of the trash. It goes into its own category, or, when that is gone,
    // into the category named "Unknown", made when there is none.
    [[nodiscard]] WriteResult Restore(qint64 id);

    // Deletes a trashed entry for good.
    [[nodiscard]] WriteResult Purge(qint64 id);

private:
    [[nodiscard]] std::optional<qint64> UnknownCategoryId();
    [[nodiscard]] std::optional<qint64> TargetCategory(qint64 categoryId);

    Database& db_;
};
