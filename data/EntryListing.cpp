#include "data/EntryListing.h"

#include "platform/Database.h"

QString EntryListing::ListIndex() {
    return QStringLiteral(
        "CREATE INDEX IF NOT EXISTS PasswordsListByCategory ON Passwords (CategoryID, ID, Description, SecureCode)");
}

bool EntryListing::AddListIndex() { return db_.SQLExecute(ListIndex()); }

// Only the category's entries are read, and only while the category exists.
QString EntryListing::CategoryQuery() {
    return QStringLiteral(
        "SELECT P.ID, P.Description, P.SecureCode FROM Passwords P, Categories C "
        "WHERE P.CategoryID = C.ID AND P.CategoryID = ? ORDER BY P.ID");
}

std::optional<EntryListing::Columns> EntryListing::Category(const QString& categoryId) {
    Columns columns;
    const bool ok = db_.SQLSelectEach(CategoryQuery(), {categoryId}, [&columns](const QueryRow& row) {
        // The ID is the table's row number, always a whole number: its digits
        // are written here rather than by the engine.
        columns.ids.AppendNumber(row.Integer(0));
        columns.descriptions.AppendUtf8(row.Bytes(1));
        columns.secureCodes.AppendUtf8(row.Bytes(2));
    });
    if (!ok)
        return std::nullopt;
    return columns;
}
