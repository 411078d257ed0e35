#pragma once

#include "data/Entry.h"
#include "data/WriteResult.h"

#include <QList>
#include <QtGlobal>

#include <optional>

class Database;

// Creates, changes, copies and moves entries. Each call is one transaction
// that it commits itself; on failure it leaves the database's error state set
// and the transaction open for the caller to report and roll back, so nothing
// is ever half-written.
class EntryWriter {
public:
    explicit EntryWriter(Database& db) : db_(db) {}

    // A new row with every column of the entry but its ID; the new ID, or
    // nullopt when the database refused.
    [[nodiscard]] std::optional<qint64> Insert(const Entry& entry);
    // Rewrites every column of the row entry.ID.
    [[nodiscard]] WriteResult Update(const Entry& entry);
    // A copy of entry `id` in category `categoryId`; the copy's ID in `copyId`.
    [[nodiscard]] WriteResult Duplicate(qint64 id, qint64 categoryId, qint64* copyId = nullptr);
    // Moves all the entries or none: Missing when the target category or any
    // of the entries is gone.
    [[nodiscard]] WriteResult Move(const QList<qint64>& ids, qint64 targetCategoryId);

private:
    bool EntryExists(qint64 id);

    Database& db_;
};
