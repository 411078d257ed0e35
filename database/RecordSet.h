#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "database/DatabaseField.h"

class Database;

// The rows of one query, read in full when the query ran. A record set that
// came from a single table and carries its "ID" (or rowid) column can write
// changed fields of its current row back with Edit / Update.
class RecordSet {
public:
    struct Column {
        QString name;        // as the result names it
        QString schema;      // "main" for the database's own tables; "" for expressions
        QString table;       // source table, "" for expressions
        QString originName;  // column of the source table
    };

    RecordSet(QList<Column> columns, QList<QVariant> cells, std::weak_ptr<Database*> owner = {});
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    [[nodiscard]] bool IsEOF() const;
    void MoveNext();
    int RowCount() const;
    int FieldCount() const;

    DatabaseField Field(const QString& name);  // name compared ignoring case
    DatabaseField IdxField(int oneBasedIndex);
    QString ColumnName(int oneBasedIndex) const;

    // Edit checks that the current row can be written back; Update writes the
    // fields changed since, in the database's current transaction.
    [[nodiscard]] bool Edit();
    [[nodiscard]] bool Update();
    void Close();

private:
    friend class DatabaseField;

    QVariant cell(int row, int column) const;
    void setCell(int row, int column, const QVariant& value);
    void discardChanges();
    int keyColumn() const;
    QString cannotWriteReason(int column) const;
    bool reportFailure(const QString& message);

    QList<Column> columns_;
    QList<QVariant> cells_;  // row after row
    // Lower-case names by column, the first of equal names found first. Not a
    // hash: Qt's hash ends the program when an insertion finds no memory.
    QStringList lowerNames_;
    int current_ = 0;
    std::weak_ptr<Database*> owner_;

    // Original values of the current row's changed columns.
    QHash<int, QVariant> originals_;
};
