/*
 * Writes to the Categories table and commits after each successful statement. Results tell a
 * database refusal apart from a category that no longer exists.
 */
#include "data/CategoryWriter.h"

#include "data/CategoryStore.h"
#include "database/Database.h"
#include "database/DatabaseRecord.h"

std::optional<qint64> CategoryWriter::Insert(const QString& name) {
    DatabaseRecord record;
    record.SetColumn(QStringLiteral("Category"), name);
    if (!db_.InsertRecord(QStringLiteral("Categories"), record))
        return std::nullopt;
    // Read right after the insert and before Commit, so it is the ID of the row just added.
    const qint64 id = db_.LastRowID();
    if (!db_.Commit())
        return std::nullopt;
    return id;
}

WriteResult CategoryWriter::Rename(qint64 id, const QString& name) {
    // An UPDATE that matches no row still succeeds, so existence is checked first to return
    // Missing instead of Done.
    const std::optional<bool> exists = CategoryStore(db_).Exists(id);
    if (!exists)
        return WriteResult::Failed;
    if (!*exists)
        return WriteResult::Missing;
    if (!db_.SQLExecute(QStringLiteral("UPDATE Categories SET Category = ? WHERE ID = ?"), {name, id}))
        return WriteResult::Failed;
    return db_.Commit() ? WriteResult::Done : WriteResult::Failed;
}
