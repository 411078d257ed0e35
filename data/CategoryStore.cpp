/*
 * Reads the Categories table through the shared Database. All returns every ID and name pair and
 * Exists checks one ID; each returns nullopt when the select gives no record set or the connection
 * reports an error.
 */
#include "data/CategoryStore.h"

#include "database/Database.h"
#include "database/RecordSet.h"

// No memory for the rows is the connection's error, as a failed read is.
std::optional<QList<CategoryStore::Category>> CategoryStore::All() {
    try {
        auto rs = db_.SQLSelect(QStringLiteral("SELECT ID, Category FROM Categories"));
        if (!rs || db_.Error())
            return std::nullopt;
        QList<Category> categories;
        // RowCount is only a reserve hint; the loop runs to EOF regardless.
        categories.reserve(rs->RowCount());
        for (; !rs->IsEOF(); rs->MoveNext())
            categories << Category{rs->IdxField(1).IntegerValue(), rs->IdxField(2).StringValue()};
        rs->Close();
        return categories;
    } catch (...) {
        db_.SetErrorFrom(std::current_exception());
        return std::nullopt;
    }
}

std::optional<bool> CategoryStore::Exists(qint64 id) {
    // The ID is bound as a parameter rather than written into the SQL text.
    auto rs = db_.SQLSelect(QStringLiteral("SELECT ID FROM Categories WHERE ID = ?"), {id});
    if (!rs || db_.Error())
        return std::nullopt;
    const bool found = !rs->IsEOF();
    rs->Close();
    return found;
}
