#pragma once

#include "data/Entry.h"

#include <optional>

class Database;
class DatabaseRecord;
class RecordSet;

// Reads entries. Every call leaves the database's error state set on
// failure, so callers tell "no such entry" (nullopt, no error) from a failed
// query (nullopt, db.Error()).
class EntryStore {
public:
    explicit EntryStore(Database& db) : db_(db) {}

    // The entry of Passwords with this ID.
    [[nodiscard]] std::optional<Entry> Read(qint64 id);

    // The entry on a record set's current row (a row of Passwords or Deleted).
    static Entry FromRow(RecordSet& rs);
    // The columns to insert for an entry (all but its ID), under the given category.
    static DatabaseRecord ToRecord(const Entry& entry, qint64 categoryId);

private:
    Database& db_;
};
