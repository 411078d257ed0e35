/*
 * Builds the export's category list from two queries. The categories come first through
 * CategoryStore, then one pass over all of Passwords follows. Each entry is appended to its
 * category through a hash that maps a category ID to that category's position in the list. Entries
 * within a category keep the order the select returns them.
 */
#include "data/ExportReader.h"

#include "data/CategoryStore.h"
#include "database/Database.h"
#include "database/RecordSet.h"

#include <QHash>

namespace {

// One pass over the entries; each is handed to its category afterwards.
const char* const kEntries =
    "SELECT ID, CategoryID, Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode "
    "FROM Passwords";

// Indices 1 to 10 follow the ten columns of kEntries in order, so the query and these indices must
// change together.
Entry EntryFromRow(RecordSet& rs) {
    Entry entry;
    entry.ID = rs.IdxField(1).IntegerValue();
    entry.CategoryID = rs.IdxField(2).IntegerValue();
    entry.Description = rs.IdxField(3).StringValue();
    entry.FieldName = rs.IdxField(4).StringValue();
    entry.FieldValue = rs.IdxField(5).StringValue();
    entry.FieldMask = rs.IdxField(6).StringValue();
    entry.File = rs.IdxField(7).StringValue();
    entry.Notes = rs.IdxField(8).StringValue();
    entry.Cmd = rs.IdxField(9).StringValue();
    entry.SecureCode = rs.IdxField(10).StringValue();
    return entry;
}

}  // namespace

std::optional<QList<ExportReader::Category>> ExportReader::ReadAll() {
    const std::optional<QList<CategoryStore::Category>> categories = CategoryStore(db_).All();
    if (!categories)
        return std::nullopt;
    QList<Category> result;
    QHash<qint64, int> byId;  // position of each category in the result
    for (const CategoryStore::Category& stored : *categories) {
        byId.insert(stored.ID, static_cast<int>(result.size()));
        result << Category{stored.ID, stored.Name, {}};
    }
    // With no categories every entry would be dropped, so the entry query is not run.
    if (result.isEmpty())
        return result;

    auto entries = db_.SQLSelect(QString::fromLatin1(kEntries));
    if (!entries || db_.Error())
        return std::nullopt;
    for (; !entries->IsEOF(); entries->MoveNext()) {
        const Entry entry = EntryFromRow(*entries);
        const auto owner = byId.constFind(entry.CategoryID);
        // An entry whose CategoryID matches no category is skipped without any error.
        if (owner != byId.constEnd())
            result[*owner].Entries << entry;
    }
    entries->Close();
    return result;
}
