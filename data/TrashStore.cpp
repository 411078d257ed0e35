/*
 * Moves entries between the Deleted table and Passwords over one Database connection, whose error
 * state carries every failure. List joins trashed rows to their category names. Restore chains
 * Read, a category check that falls back to a category named Unknown (found or inserted), the
 * insert into Passwords, the delete from Deleted and the commit, each step running only after the
 * one before succeeded; Purge is the delete and commit alone.
 */
#include "data/TrashStore.h"

#include "data/CategoryStore.h"
#include "data/EntryStore.h"
#include "data/Schema.h"
#include "database/Database.h"
#include "database/DatabaseRecord.h"
#include "database/QueryRow.h"
#include "database/RecordSet.h"

namespace {

// The LEFT JOIN keeps trashed rows whose category no longer exists; their third column then comes
// back NULL, and List shows UnknownCategory instead.
const char* const kListTrash =
    "SELECT D.ID, D.Description, C.Category FROM Deleted D LEFT JOIN Categories C ON C.ID = D.CategoryID "
    "ORDER BY D.ID";
const char* const kReadTrashed = "SELECT * FROM Deleted WHERE ID = ?";
// With several categories of that name, the lowest ID wins, so every restore lands in the same
// one.
const char* const kCategoryByName = "SELECT ID FROM Categories WHERE Category = ? ORDER BY ID LIMIT 1";
const char* const kAddCategory = "INSERT INTO Categories (Category) VALUES (?)";
const char* const kDeleteTrashed = "DELETE FROM Deleted WHERE ID = ?";

}  // namespace

QString TrashStore::UnknownCategory() { return QStringLiteral("Unknown"); }

// No memory for the rows is the connection's error, as a failed read is.
std::optional<QList<TrashItem>> TrashStore::List() {
    try {
        if (!Schema(db_).CreateDeletedTable())
            return std::nullopt;
        auto rs = db_.SQLSelect(QString::fromLatin1(kListTrash));
        if (!rs || db_.Error())
            return std::nullopt;
        QList<TrashItem> items;
        items.reserve(rs->RowCount());
        for (; !rs->IsEOF(); rs->MoveNext()) {
            TrashItem item;
            // IdxField counts from 1, following the select's columns: 1 is D.ID, 2 Description, 3
            // Category.
            item.id = rs->IdxField(1).IntegerValue();
            item.description = rs->IdxField(2).StringValue();
            item.category = rs->IdxField(3).StringValue();
            if (item.category.isEmpty())
                item.category = UnknownCategory();
            items.append(item);
        }
        rs->Close();
        return items;
    } catch (...) {
        db_.SetErrorFrom(std::current_exception());
        return std::nullopt;
    }
}

std::optional<Entry> TrashStore::Read(qint64 id) {
    auto rs = db_.SQLSelect(QString::fromLatin1(kReadTrashed), {id});
    // An empty result without an error means the ID is not in the trash; Restore checks
    // db_.Error() to tell Missing from Failed.
    if (!rs || db_.Error() || rs->IsEOF())
        return std::nullopt;
    Entry entry = EntryStore::FromRow(*rs);
    rs->Close();
    return entry;
}

std::optional<qint64> TrashStore::UnknownCategoryId() {
    // Found or not by a flag of its own: any ID, -1 too, may be that category's.
    std::optional<qint64> found;
    if (!db_.SQLSelectEach(QString::fromLatin1(kCategoryByName), {UnknownCategory()},
                           [&found](const QueryRow& row) { found = row.Integer(0); }))
        return std::nullopt;
    if (found)
        return found;
    // The new category is inserted inside the restore's own transaction, so it is committed only
    // if the whole restore is.
    if (!db_.SQLExecute(QString::fromLatin1(kAddCategory), {UnknownCategory()}))
        return std::nullopt;
    return db_.LastRowID();
}

std::optional<qint64> TrashStore::TargetCategory(qint64 categoryId) {
    // nullopt means the check itself failed and is passed on; false means the category was
    // deleted, which sends the entry to Unknown.
    const std::optional<bool> exists = CategoryStore(db_).Exists(categoryId);
    if (!exists)
        return std::nullopt;
    return *exists ? categoryId : UnknownCategoryId();
}

WriteResult TrashStore::Restore(qint64 id) {
    const std::optional<Entry> entry = Read(id);
    if (!entry)
        return db_.Error() ? WriteResult::Failed : WriteResult::Missing;
    const std::optional<qint64> categoryId = TargetCategory(entry->CategoryID);
    if (!categoryId)
        return WriteResult::Failed;
    // The && chain stops at the first failure: the row leaves Deleted only after its insert
    // succeeded, and the commit runs only after both. ToRecord takes the chosen category, not the
    // stored one.
    const bool done = db_.InsertRecord(QStringLiteral("Passwords"), EntryStore::ToRecord(*entry, *categoryId)) &&
                      db_.SQLExecute(QString::fromLatin1(kDeleteTrashed), {id}) && db_.Commit();
    return done ? WriteResult::Done : WriteResult::Failed;
}

WriteResult TrashStore::Purge(qint64 id) {
    const bool done = db_.SQLExecute(QString::fromLatin1(kDeleteTrashed), {id}) && db_.Commit();
    return done ? WriteResult::Done : WriteResult::Failed;
}
