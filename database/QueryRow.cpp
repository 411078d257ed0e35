/*
 * Reads the cells of the row the statement currently stands on through the engine's column
 * functions. Nothing is cached, so each call reflects the statement's current step.
 */
#include "database/QueryRow.h"

#include <sqlcipher/sqlite3.h>

int QueryRow::ColumnCount() const { return sqlite3_column_count(statement_); }

bool QueryRow::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

bool QueryRow::IsInteger(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_INTEGER; }

qint64 QueryRow::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

QString QueryRow::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // A NULL cell gives a null pointer and so an empty QString.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement_, column)) : QString();
}

QByteArrayView QueryRow::Bytes(int column) const {
    // The bytes are asked for after the pointer: the pointer may convert the value.
    const void* bytes = sqlite3_column_blob(statement_, column);
    return bytes ? QByteArrayView(static_cast<const char*>(bytes), sqlite3_column_bytes(statement_, column))
                 : QByteArrayView();
}
