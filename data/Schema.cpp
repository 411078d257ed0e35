#include "data/Schema.h"

#include "database/Database.h"
#include "database/RecordSet.h"
#include "platform/GrownList.h"

namespace {

bool HasColumns(const QStringList& present, const QStringList& required) {
    for (const QString& column : required) {
        if (!present.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// The first column of every row, in order; nullopt when the query failed.
std::optional<QStringList> FirstColumn(std::unique_ptr<RecordSet> rs) {
    if (!rs)
        return std::nullopt;
    QStringList values;
    for (; !rs->IsEOF(); rs->MoveNext())
        values.append(rs->IdxField(1).StringValue());
    rs->Close();
    return values;
}

// Passwords and its trash, Deleted, hold the same columns.
QString EntryTable(const QString& name) {
    return QStringLiteral("create table ") + name +
           QStringLiteral(
               " (Description varchar, FieldName varchar, FieldValue varchar, FieldMask varchar, "
               "File varchar, Notes varchar, Cmd varchar, SecureCode varchar, ID integer NOT NULL PRIMARY KEY, "
               "CategoryID integer)");
}

}  // namespace

QString Schema::CategoriesTable() {
    return QStringLiteral("create table Categories (Category varchar, ID integer NOT NULL PRIMARY KEY)");
}

QString Schema::PasswordsTable() { return EntryTable(QStringLiteral("Passwords")); }

QString Schema::DeletedTable() { return EntryTable(QStringLiteral("Deleted")); }

QString Schema::CategoryIndex() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS PasswordsByCategory ON Passwords (CategoryID)");
}

QStringList Schema::EntryColumns() {
    return {QStringLiteral("Description"), QStringLiteral("FieldName"),  QStringLiteral("FieldValue"),
            QStringLiteral("FieldMask"),   QStringLiteral("File"),       QStringLiteral("Notes"),
            QStringLiteral("Cmd"),         QStringLiteral("SecureCode"), QStringLiteral("ID"),
            QStringLiteral("CategoryID")};
}

bool Schema::Create() {
    // Table creation takes part in a transaction like any write: a failure
    // leaves nothing half made once the caller rolls back or closes.
    if (!db_.SQLExecute(QStringLiteral("BEGIN")))
        return false;
    for (const QString& statement : {CategoriesTable(), PasswordsTable(), DeletedTable(), CategoryIndex()}) {
        if (!db_.SQLExecute(statement))
            return false;
    }
    return db_.Commit();
}

std::optional<Schema::Kind> Schema::Inspect() {
    const std::optional<bool> nothing = holdsNothing();
    if (!nothing)
        return std::nullopt;
    if (*nothing)
        return Kind::Empty;
    const std::optional<QStringList> tables = tableNames();
    if (!tables)
        return std::nullopt;

    const auto columnsOf = [&](const QString& table) -> std::optional<QStringList> {
        if (!tables->contains(table, Qt::CaseInsensitive))
            return QStringList();
        return columnNames(table);
    };
    const std::optional<QStringList> passwords = columnsOf(QStringLiteral("Passwords"));
    if (!passwords)
        return std::nullopt;
    if (passwords->contains(QStringLiteral("Username"), Qt::CaseInsensitive))
        return Kind::OlderLayout;
    const std::optional<QStringList> categories = columnsOf(QStringLiteral("Categories"));
    const std::optional<QStringList> deleted = columnsOf(QStringLiteral("Deleted"));
    if (!categories || !deleted)
        return std::nullopt;

    // The trash table may be missing (it is made when first needed), but not different.
    const bool ours = HasColumns(*categories, {QStringLiteral("Category"), QStringLiteral("ID")}) &&
                      HasColumns(*passwords, EntryColumns()) &&
                      (deleted->isEmpty() || HasColumns(*deleted, EntryColumns()));
    return ours ? Kind::Current : Kind::Foreign;
}

bool Schema::CreateDeletedTable() {
    const std::optional<QStringList> tables = tableNames();
    if (!tables)
        return false;
    if (tables->contains(QStringLiteral("Deleted"), Qt::CaseInsensitive))
        return true;
    return db_.SQLExecute(DeletedTable());
}

bool Schema::AddCategoryIndex() { return db_.SQLExecute(CategoryIndex()); }

std::optional<QStringList> Schema::tableNames() {
    // Grown, not made at once: the trash's listing asks here, and no memory
    // for it must be told.
    return FirstColumn(db_.SQLSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?"),
                                     GrownList<QVariant>({QStringLiteral("table")})));
}

std::optional<bool> Schema::holdsNothing() {
    // Every schema entry counts: a file that holds only a view is not empty.
    std::unique_ptr<RecordSet> rs = db_.SQLSelect(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!rs || rs->IsEOF())
        return std::nullopt;
    return rs->IdxField(1).IntegerValue() == 0;
}

std::optional<QStringList> Schema::columnNames(const QString& table) { return FirstColumn(db_.FieldSchema(table)); }
