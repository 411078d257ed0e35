/*
 * Removes entries from Passwords with plain SQL statements. A single entry is read through
 * EntryStore, inserted into Deleted, then deleted. A category's entries are copied into Deleted by
 * one INSERT ... SELECT before they are deleted. Deleted is created, when missing, before each
 * copy.
 */
#include "data/EntryRemover.h"

#include "data/EntryStore.h"
#include "data/Schema.h"
#include "database/Database.h"
#include "database/DatabaseRecord.h"

namespace {

const char* const kDeleteEntry = "DELETE FROM Passwords WHERE ID = ?";
const char* const kDeleteCategory = "DELETE FROM Categories WHERE ID = ?";
const char* const kDeleteCategoryEntries = "DELETE FROM Passwords WHERE CategoryID = ?";
// ID is left out of both column lists, so each copy takes a new ID in Deleted.
const char* const kTrashCategoryEntries =
    "INSERT INTO Deleted (Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, CategoryID) "
    "SELECT Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, CategoryID "
    "FROM Passwords WHERE CategoryID = ? ORDER BY ID";

}  // namespace

bool EntryRemover::MoveToTrash(qint64 id) {
    const std::optional<Entry> entry = EntryStore(db_).Read(id);
    if (!entry)
        return !db_.Error();
    // The delete runs only after the insert worked, so a failed copy leaves the entry in
    // Passwords.
    return Schema(db_).CreateDeletedTable() &&
           db_.InsertRecord(QStringLiteral("Deleted"), EntryStore::ToRecord(*entry, entry->CategoryID)) &&
           DeleteForGood(id);
}

bool EntryRemover::DeleteForGood(qint64 id) { return db_.SQLExecute(QString::fromLatin1(kDeleteEntry), {id}); }

bool EntryRemover::DeleteCategory(qint64 categoryId, bool permanently) {
    if (!db_.SQLExecute(QString::fromLatin1(kDeleteCategory), {categoryId}))
        return false;
    // The copy must come before the delete below, because it reads the entries from Passwords.
    if (!permanently &&
        !(Schema(db_).CreateDeletedTable() && db_.SQLExecute(QString::fromLatin1(kTrashCategoryEntries), {categoryId})))
        return false;
    return db_.SQLExecute(QString::fromLatin1(kDeleteCategoryEntries), {categoryId});
}
