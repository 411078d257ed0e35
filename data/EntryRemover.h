#pragma once

#include <QtGlobal>

class Database;

// Takes entries out of Passwords: into the trash (table Deleted, made when
// missing) or for good, one entry or a whole category at a time. Nothing here commits: each
// call runs inside the database's open transaction (a write opens one), so
// the caller commits once the whole change has worked, or rolls it back.
// A false result leaves the database's error state set.
class EntryRemover {
public:
    explicit EntryRemover(Database& db) : db_(db) {}

    // Copies the entry into Deleted (a new ID there, every other column as it
    // was, its category included) and deletes it from Passwords. An entry
    // that is no longer there leaves nothing to move: true.
    [[nodiscard]] bool MoveToTrash(qint64 id);
    [[nodiscard]] bool DeleteForGood(qint64 id);

    // Deletes the category row, then its entries: into the trash, or for good
    // when permanently is true. No entry is left under a deleted category.
    [[nodiscard]] bool DeleteCategory(qint64 categoryId, bool permanently);

private:
    Database& db_;
};
