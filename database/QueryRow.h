#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

struct sqlite3_stmt;

// One row of a query's result as Database::SQLSelectEach hands it on, read
// straight from the engine: no variant per cell, no copy of the whole
// result. Columns count from 0. Valid only during the call that received it.
class QueryRow {
public:
    explicit QueryRow(sqlite3_stmt* statement) : statement_(statement) {}

    int ColumnCount() const;
    bool IsNull(int column) const;
    bool IsInteger(int column) const;  // stored as a whole number
    qint64 Integer(int column) const;  // 0 for NULL; text and real values converted as SQL converts them
    QString Text(int column) const;    // "" for NULL
    // Text (UTF-8) or blob bytes, without a copy: valid until the row is left.
    QByteArrayView Bytes(int column) const;

private:
    sqlite3_stmt* statement_;
};
