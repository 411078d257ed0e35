#include "data/CategoryWriter.h"

#include "platform/Database.h"
#include "platform/DatabaseRecord.h"

std::optional<qint64> CategoryWriter::Insert(const QString& name) {
    DatabaseRecord record;
    record.SetColumn(QStringLiteral("Category"), name);
    if (!db_.InsertRecord(QStringLiteral("Categories"), record))
        return std::nullopt;
    const qint64 id = db_.LastRowID();
    if (!db_.Commit())
        return std::nullopt;
    return id;
}

bool CategoryWriter::Exists(qint64 id) {
    auto rs = db_.SQLSelect(QStringLiteral("SELECT ID FROM Categories WHERE ID = ?"), {id});
    return rs && !db_.Error() && !rs->IsEOF();
}

WriteResult CategoryWriter::Rename(qint64 id, const QString& name) {
    const bool exists = Exists(id);
    if (db_.Error())
        return WriteResult::Failed;
    if (!exists)
        return WriteResult::Missing;
    if (!db_.SQLExecute(QStringLiteral("UPDATE Categories SET Category = ? WHERE ID = ?"), {name, id}))
        return WriteResult::Failed;
    return db_.Commit() ? WriteResult::Done : WriteResult::Failed;
}
