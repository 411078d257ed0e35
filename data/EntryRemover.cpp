#include "data/EntryRemover.h"

#include "data/EntryStore.h"
#include "data/Schema.h"
#include "platform/Database.h"
#include "platform/DatabaseRecord.h"

namespace {

const char* const kDeleteEntry = "DELETE FROM Passwords WHERE ID = ?";
const char* const kDeleteCategory = "DELETE FROM Categories WHERE ID = ?";
const char* const kDeleteCategoryEntries = "DELETE FROM Passwords WHERE CategoryID = ?";
const char* const kTrashCategoryEntries =
    "INSERT INTO Deleted (Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, CategoryID) "
    "SELECT Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, CategoryID "
    "FROM Passwords WHERE CategoryID = ? ORDER BY ID";

DatabaseRecord TrashRecord(const Entry& entry) {
    DatabaseRecord record;
    record.SetColumn(QStringLiteral("Description"), entry.Description);
    record.SetColumn(QStringLiteral("FieldName"), entry.FieldName);
    record.SetColumn(QStringLiteral("FieldValue"), entry.FieldValue);
    record.SetColumn(QStringLiteral("FieldMask"), entry.FieldMask);
    record.SetColumn(QStringLiteral("File"), entry.File);
    record.SetColumn(QStringLiteral("Notes"), entry.Notes);
    record.SetColumn(QStringLiteral("Cmd"), entry.Cmd);
    record.SetColumn(QStringLiteral("SecureCode"), entry.SecureCode);
    record.SetColumn(QStringLiteral("CategoryID"), entry.CategoryID);
    return record;
}

}  // namespace

bool EntryRemover::MoveToTrash(qint64 id) {
    const std::optional<Entry> entry = EntryStore(db_).Read(id);
    if (!entry)
        return !db_.Error();
    return Schema(db_).CreateDeletedTable() && db_.InsertRecord(QStringLiteral("Deleted"), TrashRecord(*entry)) &&
           DeleteForGood(id);
}

bool EntryRemover::DeleteForGood(qint64 id) { return db_.SQLExecute(QString::fromLatin1(kDeleteEntry), {id}); }

bool EntryRemover::DeleteCategory(qint64 categoryId, bool permanently) {
    if (!db_.SQLExecute(QString::fromLatin1(kDeleteCategory), {categoryId}))
        return false;
    if (!permanently &&
        !(Schema(db_).CreateDeletedTable() && db_.SQLExecute(QString::fromLatin1(kTrashCategoryEntries), {categoryId})))
        return false;
    return db_.SQLExecute(QString::fromLatin1(kDeleteCategoryEntries), {categoryId});
}
