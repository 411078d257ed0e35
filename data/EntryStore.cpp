/*
 * Converts entries to and from database rows. FromRow reads the current row of a record set,
 * ToRecord builds the columns for an insert, and Read fetches one row of Passwords by ID and turns
 * it into an Entry through FromRow.
 */
#include "data/EntryStore.h"

#include "database/Database.h"
#include "database/DatabaseRecord.h"
#include "database/RecordSet.h"

// Columns are read by name, not position, so any row holding these columns works whatever its
// column order. The record set is not advanced.
Entry EntryStore::FromRow(RecordSet& rs) {
    Entry entry;
    entry.ID = rs.Field(QStringLiteral("ID")).IntegerValue();
    entry.CategoryID = rs.Field(QStringLiteral("CategoryID")).IntegerValue();
    entry.Description = rs.Field(QStringLiteral("Description")).StringValue();
    entry.FieldName = rs.Field(QStringLiteral("FieldName")).StringValue();
    entry.FieldValue = rs.Field(QStringLiteral("FieldValue")).StringValue();
    entry.FieldMask = rs.Field(QStringLiteral("FieldMask")).StringValue();
    entry.File = rs.Field(QStringLiteral("File")).StringValue();
    entry.Notes = rs.Field(QStringLiteral("Notes")).StringValue();
    entry.Cmd = rs.Field(QStringLiteral("Cmd")).StringValue();
    entry.SecureCode = rs.Field(QStringLiteral("SecureCode")).StringValue();
    return entry;
}

// The ID is left out because the database assigns it on insert. The category comes from the
// argument rather than entry.CategoryID.
DatabaseRecord EntryStore::ToRecord(const Entry& entry, qint64 categoryId) {
    DatabaseRecord record;
    record.SetColumn(QStringLiteral("Description"), entry.Description);
    record.SetColumn(QStringLiteral("FieldName"), entry.FieldName);
    record.SetColumn(QStringLiteral("FieldValue"), entry.FieldValue);
    record.SetColumn(QStringLiteral("FieldMask"), entry.FieldMask);
    record.SetColumn(QStringLiteral("File"), entry.File);
    record.SetColumn(QStringLiteral("Notes"), entry.Notes);
    record.SetColumn(QStringLiteral("Cmd"), entry.Cmd);
    record.SetColumn(QStringLiteral("SecureCode"), entry.SecureCode);
    record.SetColumn(QStringLiteral("CategoryID"), categoryId);
    return record;
}

std::optional<Entry> EntryStore::Read(qint64 id) {
    auto rs = db_.SQLSelect(QStringLiteral("SELECT * FROM Passwords WHERE ID = ?"), {id});
    // An empty result with no error means there is no such ID, which the caller tells from a
    // failed query through db.Error().
    if (!rs || db_.Error() || rs->IsEOF())
        return std::nullopt;
    Entry entry = FromRow(*rs);
    rs->Close();
    return entry;
}
