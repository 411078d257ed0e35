// Database: running statements (binding, the statement cache, the
// transaction a write opens) and the calls built on them.
#include "database/Database.h"

#include "database/DatabaseSupport.h"

#include <sqlcipher/sqlite3.h>

using namespace DatabaseSupport;

namespace {

// When the cache reaches this many statements, releaseStatement finalizes every cached one before
// adding the next. It does not evict just one.
constexpr int kStatementCacheLimit = 64;

// Skips blanks, opening brackets, semicolons and both comment forms, then upper-cases the run of
// letters that follows. For example, "  -- note\n(select 1" gives "SELECT". Text that ends inside
// a comment, or that starts with a non-letter, gives "".
QString leadingKeyword(const QString& sql) {
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == u'(' || sql[i] == u';') {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const int end = int(sql.indexOf(u'\n', i));
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int end = i;
    while (end < n && sql[end].isLetter())
        ++end;
    return sql.mid(i, end - i).toUpper();
}

// WITH counts as a write so that a common table expression in front of an INSERT or UPDATE still
// opens a transaction. A read-only WITH passes through beginIfNeeded without a BEGIN, because
// beginIfNeeded checks sqlite3_stmt_readonly first.
bool isWriteKeyword(const QString& keyword) {
    return keyword == QLatin1String("INSERT") || keyword == QLatin1String("UPDATE") ||
           keyword == QLatin1String("DELETE") || keyword == QLatin1String("REPLACE") ||
           keyword == QLatin1String("WITH");
}

}  // namespace

// The cells come back in row-major order. On failure the result is null and run has set the error.
std::unique_ptr<RecordSet> Database::SQLSelect(const QString& sql, const QVariantList& params) {
    QList<RecordSet::Column> columns;
    QList<QVariant> cells;
    if (!run(sql, params, &columns, &cells))
        return nullptr;
    return std::make_unique<RecordSet>(std::move(columns), std::move(cells), self_);
}

bool Database::SQLSelectEach(const QString& sql, const QVariantList& params,
                             const std::function<void(const QueryRow&)>& eachRow) {
    return run(sql, params, [&](sqlite3_stmt* statement) { return stepEach(statement, eachRow); });
}

std::optional<qint64> Database::SQLSelectInteger(const QString& sql, const QVariantList& params) {
    std::optional<qint64> value;
    // This keeps the first row whose first column is an integer. Later rows are still stepped
    // through but are ignored.
    const bool ok = SQLSelectEach(sql, params, [&value](const QueryRow& row) {
        if (!value && row.IsInteger(0))
            value = row.Integer(0);
    });
    return ok ? value : std::nullopt;
}

bool Database::SQLExecute(const QString& sql, const QVariantList& params) { return run(sql, params, nullptr, nullptr); }

bool Database::InsertRecord(const QString& table, const DatabaseRecord& record) {
    if (table.isEmpty()) {
        setError(MisuseError, QStringLiteral("No table given to insert into."));
        return false;
    }
    // An empty record still inserts one row, and the table's defaults fill every column.
    if (record.ColumnCount() == 0)
        return run(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)), {}, nullptr, nullptr);
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Only the quoted column names go into the SQL text. The values are bound to the ? marks in
    // the same order.
    for (int i = 0; i < record.ColumnCount(); ++i) {
        names.append(quoteIdentifier(record.ColumnName(i)));
        marks.append(QStringLiteral("?"));
        values.append(record.ColumnValue(i));
    }
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    return run(sql, values, nullptr, nullptr);
}

std::unique_ptr<RecordSet> Database::FieldSchema(const QString& table) {
    QList<RecordSet::Column> info;
    QList<QVariant> rows;
    // A pragma takes no bound values; the name goes in as a quoted identifier.
    if (!run(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)), {}, &info, &rows))
        return nullptr;
    // table_info gives no rows, not an error, for a table that does not exist, so that case is
    // turned into an error here.
    if (rows.isEmpty()) {
        setError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table));
        return nullptr;
    }
    // table_info gives cid, name, type, notnull, dflt_value, pk.
    const int width = int(info.size());
    QList<QVariant> cells;
    // The rows arrive flat, width cells per row, and the bound skips any partial row at the end.
    // The pk field holds a column's place in the primary key (1, 2, ...), and it is folded to 0 or
    // 1 here. For example, pk 2 gives IsPrimary 1.
    for (int row = 0; row + width <= rows.size(); row += width) {
        cells << rows[row + 1] << rows[row + 2] << QVariant(qint64(rows[row + 5].toLongLong() != 0))
              << QVariant(qint64(rows[row + 3].toLongLong() != 0));
    }
    QList<RecordSet::Column> columns;
    for (const char* name : {"ColumnName", "FieldType", "IsPrimary", "NotNull"})
        columns.append({QString::fromLatin1(name), {}, {}, {}});
    return std::make_unique<RecordSet>(std::move(columns), std::move(cells));
}

bool Database::run(const QString& sql, const QVariantList& params, QList<RecordSet::Column>* columns,
                   QList<QVariant>* cells) {
    return run(sql, params, [&](sqlite3_stmt* statement) { return step(statement, columns, cells); });
}

// The steps run in this order: statement, parameter count check, binding, BEGIN for writes,
// stepping, release. Any error along the way stops the later steps, but the release still runs.
bool Database::run(const QString& sql, const QVariantList& params, const std::function<bool(sqlite3_stmt*)>& stepAll) {
    if (!requireConnection())
        return false;
    const QString keyword = leadingKeyword(sql);
    // The old framework let callers say BEGIN whenever they liked.
    if (keyword == QLatin1String("BEGIN") && !sqlite3_get_autocommit(db_)) {
        clearError();
        return true;
    }
    // take removes the statement from the cache while it runs. A nested run of the same SQL, for
    // example from an eachRow callback, therefore prepares a statement of its own.
    sqlite3_stmt* statement = cachedStatement(sql);
    if (!statement)
        return false;

    bool ok = true;
    // For example, "a = ? AND b = ?" with one value fails with "The statement takes 2 values, 1
    // were given." before anything is bound.
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != params.size()) {
        setError(SQLITE_RANGE,
                 QStringLiteral("The statement takes %1 values, %2 were given.").arg(expected).arg(params.size()));
        ok = false;
    }
    for (int i = 0; ok && i < params.size(); ++i) {
        const int rc = bindValue(statement, i + 1, params[i]);
        if (rc != SQLITE_OK) {
            setEngineError(rc);
            ok = false;
        }
    }
    // The BEGIN made here is not committed by run. The transaction stays open after run returns.
    if (ok && isWriteKeyword(keyword))
        ok = beginIfNeeded(statement);
    // A row that finds no memory ends the statement as an error; let out,
    // it would leave the statement unfinished, holding the read open.
    try {
        if (ok)
            ok = stepAll(statement);
    } catch (...) {
        SetErrorFrom(std::current_exception());
        ok = false;
    }
    // Reached on every path once a statement exists, failures included, so the statement is always
    // reset and cleared before it goes back.
    releaseStatement(sql, statement);
    // The error is cleared only on success, so an error set by binding or stepping survives until
    // the caller reads it.
    if (ok)
        clearError();
    return ok;
}

// Never enters the cache and does not check the parameter count. The loop steps past every row
// until the engine reports done or an error.
bool Database::runUncached(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i)
        rc = bindValue(statement, i + 1, params[i]);
    while (rc == SQLITE_OK || rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        setEngineError(rc);
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_finalize(statement);  // also drops bound values such as a key
    clearError();
    return true;
}

sqlite3_stmt* Database::cachedStatement(const QString& sql) {
    if (sqlite3_stmt* cached = statements_.take(sql))
        return cached;
    const QByteArray text = sql.toUtf8();
    const char* end = text.constData() + text.size();
    const char* tail = nullptr;
    sqlite3_stmt* statement = nullptr;
    // The explicit byte length and tail let the check below find text after the first statement.
    int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &statement, &tail);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        return nullptr;
    }
    // Text that holds only blanks or comments prepares without error but gives no statement.
    if (!statement) {
        setError(SQLITE_MISUSE, QStringLiteral("The SQL text holds no statement."));
        return nullptr;
    }
    // One statement per call: values are bound to it alone.
    if (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &next, nullptr);
        const bool another = rc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (another) {
            sqlite3_finalize(statement);
            setError(SQLITE_ERROR, QStringLiteral("The SQL text holds more than one statement."));
            return nullptr;
        }
    }
    return statement;
}

void Database::releaseStatement(const QString& sql, sqlite3_stmt* statement) {
    // Resetting ends any read the statement holds. Clearing the bindings keeps earlier values,
    // such as a key or a large blob, out of the cache.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // The statement being released is not in the cache at this point, so clearing the cache does
    // not finalize it.
    if (statements_.size() >= kStatementCacheLimit)
        clearStatementCache();
    try {
        statements_.insert(sql, statement);
    } catch (...) {
        // The exception still leaves run, because run calls releaseStatement outside its try.
        sqlite3_finalize(statement);  // not kept, so not left behind either
        throw;
    }
}

void Database::clearStatementCache() {
    for (sqlite3_stmt* statement : std::as_const(statements_))
        sqlite3_finalize(statement);
    statements_.clear();
}

// Nothing is begun when the statement only reads or when a transaction is already open.
bool Database::beginIfNeeded(sqlite3_stmt* statement) {
    if (sqlite3_stmt_readonly(statement) || !sqlite3_get_autocommit(db_))
        return true;
    const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        return false;
    }
    return true;
}

bool Database::step(sqlite3_stmt* statement, QList<RecordSet::Column>* columns, QList<QVariant>* cells) {
    // The column names and their database, table and origin names are read once, before stepping.
    // Cell r, c lands at r * width + c.
    const int width = sqlite3_column_count(statement);
    if (columns) {
        columns->reserve(width);
        for (int i = 0; i < width; ++i) {
            columns->append({utf8Text(sqlite3_column_name(statement, i)),
                             utf8Text(sqlite3_column_database_name(statement, i)),
                             utf8Text(sqlite3_column_table_name(statement, i)),
                             utf8Text(sqlite3_column_origin_name(statement, i))});
        }
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Without a cells list the rows are still stepped through, so the statement runs to
        // completion.
        if (!cells)
            continue;
        for (int i = 0; i < width; ++i)
            cells->append(columnValue(statement, i));
    }
    if (rc != SQLITE_DONE) {
        setEngineError(rc);
        return false;
    }
    return true;
}

bool Database::stepEach(sqlite3_stmt* statement, const std::function<void(const QueryRow&)>& eachRow) {
    // One QueryRow wraps the statement and is handed to the callback for each row as the statement
    // steps.
    const QueryRow row(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Let out, it would leave the statement unfinished, holding the
        // connection's read open.
        try {
            eachRow(row);
        } catch (...) {
            SetErrorFrom(std::current_exception());
            return false;
        }
    }
    if (rc != SQLITE_DONE) {
        setEngineError(rc);
        return false;
    }
    return true;
}

bool Database::updateRow(const QString& schema, const QString& table, const QString& keyColumn,
                         const QVariant& keyValue, const QStringList& columns, const QVariantList& values) {
    if (!requireConnection())
        return false;
    QStringList assignments;
    // The values bind in column order, and the key binds last to the WHERE mark. For columns a and
    // b this gives SET a = ?, b = ? WHERE key = ?, with the parameters a, b, key.
    for (const QString& column : columns)
        assignments.append(quoteIdentifier(column) + QLatin1String(" = ?"));
    const QString target =
        schema.isEmpty() ? quoteIdentifier(table) : quoteIdentifier(schema) + u'.' + quoteIdentifier(table);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(target, assignments.join(QLatin1String(", ")), quoteIdentifier(keyColumn));
    QVariantList params = values;
    params.append(keyValue);

    // The savepoint undoes an update that did not hit exactly one row.
    if (sqlite3_get_autocommit(db_)) {
        const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setEngineError(rc);
            return false;
        }
    }
    int rc = sqlite3_exec(db_, "SAVEPOINT brindlecove_row_update", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setEngineError(rc);
        return false;
    }
    bool ok = run(sql, params, nullptr, nullptr);
    if (ok) {
        // sqlite3_changes counts the rows changed by the UPDATE just run. Zero means the row is
        // gone, and more than one means the key matched several rows. Both cases are undone.
        const int changed = sqlite3_changes(db_);
        if (changed != 1) {
            setError(SQLITE_ERROR, changed == 0
                                       ? QStringLiteral("The row to update is no longer in table %1.").arg(table)
                                       : QStringLiteral("The ID of the row to update is not unique in table %1; "
                                                        "nothing was updated.")
                                             .arg(table));
            ok = false;
        }
    }
    // ROLLBACK TO undoes the update but keeps the savepoint, so RELEASE must follow on both paths
    // to remove it.
    if (!ok)
        sqlite3_exec(db_, "ROLLBACK TO brindlecove_row_update", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE brindlecove_row_update", nullptr, nullptr, nullptr);
    return ok;
}
