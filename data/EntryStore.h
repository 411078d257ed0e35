#pragma once

#include "data/Entry.h"

#include <optional>

class Database;

// Reads entries. Every call leaves the database's error state set on
// failure, so callers tell "no such entry" (nullopt, no error) from a failed
// query (nullopt, db.Error()).
class EntryStore {
public:
    explicit EntryStore(Database& db) : db_(db) {}

    // The entry of Passwords with this ID.
    [[nodiscard]] std::optional<Entry> Read(qint64 id);

private:
    Database& db_;
};
