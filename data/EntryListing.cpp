#include "data/EntryListing.h"

#include "platform/Database.h"
#include "platform/RecordSet.h"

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

std::optional<QList<EntryListing::Row>> EntryListing::Category(const QString& categoryId) {
    auto rs = db_.SQLSelect(CategoryQuery(), {categoryId});
    if (!rs || db_.Error())
        return std::nullopt;
    QList<Row> rows;
    rows.reserve(rs->RowCount());
    for (; !rs->IsEOF(); rs->MoveNext())
        rows.append({rs->IdxField(1).StringValue(), rs->IdxField(2).StringValue(), rs->IdxField(3).StringValue()});
    rs->Close();
    return rows;
}
