/*
 * Writes entries to Passwords, and each public call commits only after all of its writes succeed.
 * Update and Move check that their rows exist before writing. Duplicate reads the source through
 * EntryStore and stores the copy through Insert. Move checks the target category through
 * CategoryStore, then every entry, before changing any of them.
 */
#include "data/EntryWriter.h"

#include "data/CategoryStore.h"
#include "data/EntryStore.h"
#include "database/Database.h"
#include "database/DatabaseRecord.h"

std::optional<qint64> EntryWriter::Insert(const Entry& entry) {
    if (!db_.InsertRecord(QStringLiteral("Passwords"), EntryStore::ToRecord(entry, entry.CategoryID)))
        return std::nullopt;
    // The ID of the row just inserted; it is returned only if the commit then succeeds.
    const qint64 id = db_.LastRowID();
    if (!db_.Commit())
        return std::nullopt;
    return id;
}

bool EntryWriter::EntryExists(qint64 id) {
    auto rs = db_.SQLSelect(QStringLiteral("SELECT ID FROM Passwords WHERE ID = ?"), {id});
    return rs && !db_.Error() && !rs->IsEOF();
}

WriteResult EntryWriter::Update(const Entry& entry) {
    // EntryExists returns false both for a missing row and for a failed query, so the error state
    // is checked first to tell the two apart.
    const bool exists = EntryExists(entry.ID);
    if (db_.Error())
        return WriteResult::Failed;
    if (!exists)
        return WriteResult::Missing;
    const bool written = db_.SQLExecute(
        QStringLiteral("UPDATE Passwords SET Description = ?, FieldName = ?, FieldValue = ?, FieldMask = ?, File = ?, "
                       "Notes = ?, Cmd = ?, SecureCode = ?, CategoryID = ? WHERE ID = ?"),
        {entry.Description, entry.FieldName, entry.FieldValue, entry.FieldMask, entry.File, entry.Notes, entry.Cmd,
         entry.SecureCode, entry.CategoryID, entry.ID});
    if (!written)
        return WriteResult::Failed;
    return db_.Commit() ? WriteResult::Done : WriteResult::Failed;
}

WriteResult EntryWriter::Duplicate(qint64 id, qint64 categoryId, qint64* copyId) {
    std::optional<Entry> source = EntryStore(db_).Read(id);
    if (db_.Error())
        return WriteResult::Failed;
    if (!source)
        return WriteResult::Missing;
    // The copy keeps every column of the source except its category, which is replaced, and its
    // ID, which Insert gets anew from the database.
    source->CategoryID = categoryId;
    const std::optional<qint64> copy = Insert(*source);
    if (!copy)
        return WriteResult::Failed;
    if (copyId)
        *copyId = *copy;
    return WriteResult::Done;
}

WriteResult EntryWriter::Move(const QList<qint64>& ids, qint64 targetCategoryId) {
    const std::optional<bool> targetExists = CategoryStore(db_).Exists(targetCategoryId);
    if (!targetExists)
        return WriteResult::Failed;
    if (!*targetExists)
        return WriteResult::Missing;
    // Every ID is checked before any is changed. With ids {3, 9} and entry 9 gone, the result is
    // Missing and neither entry is moved. An empty list skips both loops and only commits.
    for (const qint64 id : ids) {
        const bool exists = EntryExists(id);
        if (db_.Error())
            return WriteResult::Failed;
        if (!exists)
            return WriteResult::Missing;
    }
    for (const qint64 id : ids) {
        if (!db_.SQLExecute(QStringLiteral("UPDATE Passwords SET CategoryID = ? WHERE ID = ?"), {targetCategoryId, id}))
            return WriteResult::Failed;
    }
    return db_.Commit() ? WriteResult::Done : WriteResult::Failed;
}
