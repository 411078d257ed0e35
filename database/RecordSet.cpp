/*
 * Keeps a query's columns and all its cells in one flat list, row after row, with current_ as a
 * cursor over them. DatabaseField writes through setCell, which saves each changed column's first
 * value in originals_. Update sends only those columns to the owning Database, keyed by the ID or
 * rowid column. MoveNext restores unsaved values before it moves. Failures are reported to the
 * owner as misuse errors, and nothing is reported once the owner is gone.
 */
#include "database/RecordSet.h"

#include "database/Database.h"

namespace {

bool isRowidName(const QString& name) {
    // The three names the engine accepts for a table's rowid, in any case.
    return name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0;
}

}  // namespace

RecordSet::RecordSet(QList<Column> columns, QList<QVariant> cells, std::weak_ptr<Database*> owner)
    : columns_(std::move(columns)), cells_(std::move(cells)), owner_(std::move(owner)) {
    for (const Column& column : columns_)
        lowerNames_.append(column.name.toLower());
}

bool RecordSet::IsEOF() const { return current_ >= RowCount(); }

void RecordSet::MoveNext() {
    discardChanges();
    if (!IsEOF())
        ++current_;
}

// For example, 3 columns and 12 cells make 4 rows.
int RecordSet::RowCount() const { return columns_.isEmpty() ? 0 : int(cells_.size() / columns_.size()); }

int RecordSet::FieldCount() const { return int(columns_.size()); }

DatabaseField RecordSet::Field(const QString& name) {
    // indexOf returns the first match, so of two equal names the earlier column wins.
    const qsizetype found = lowerNames_.indexOf(name.toLower());
    if (found < 0 || IsEOF())
        return {};
    return DatabaseField(this, current_, int(found));
}

// Index 1 is column 0.
DatabaseField RecordSet::IdxField(int oneBasedIndex) {
    if (oneBasedIndex < 1 || oneBasedIndex > FieldCount() || IsEOF())
        return {};
    return DatabaseField(this, current_, oneBasedIndex - 1);
}

QString RecordSet::ColumnName(int oneBasedIndex) const {
    if (oneBasedIndex < 1 || oneBasedIndex > FieldCount())
        return {};
    return columns_[oneBasedIndex - 1].name;
}

bool RecordSet::Edit() {
    if (IsEOF())
        return reportFailure(QStringLiteral("There is no current row to edit."));
    const int key = keyColumn();
    if (key < 0)
        return reportFailure(
            QStringLiteral("This record set cannot be edited: it has no \"ID\" or rowid column of a table."));
    // With the Database gone, Edit fails without a message.
    const std::shared_ptr<Database*> owner = owner_.lock();
    if (!owner)
        return false;
    (*owner)->clearError();
    return true;
}

bool RecordSet::Update() {
    const std::shared_ptr<Database*> owner = owner_.lock();
    if (!owner)
        return false;
    Database* database = *owner;
    // With nothing changed, it succeeds without touching the database.
    if (originals_.isEmpty()) {
        database->clearError();
        return true;
    }
    if (IsEOF())
        return reportFailure(QStringLiteral("There is no current row to update."));
    const int key = keyColumn();
    if (key < 0)
        return reportFailure(
            QStringLiteral("This record set cannot be updated: it has no \"ID\" or rowid column of a table."));

    QStringList names;
    QVariantList values;
    for (auto it = originals_.constBegin(); it != originals_.constEnd(); ++it) {
        const QString reason = cannotWriteReason(it.key());
        if (!reason.isEmpty())
            return reportFailure(reason);
        // originName maps an aliased result column back to its column in the table.
        names.append(columns_[it.key()].originName);
        values.append(cell(current_, it.key()));
    }
    const Column& keyInfo = columns_[key];
    // If the key column itself was changed, the row is found by its old value: an ID changed from
    // 5 to 7 updates the row whose ID is 5.
    const QVariant keyValue = originals_.contains(key) ? originals_.value(key) : cell(current_, key);
    if (!database->updateRow(keyInfo.schema, keyInfo.table, keyInfo.originName, keyValue, names, values))
        return false;
    originals_.clear();
    return true;
}

// Columns stay, but with no cells RowCount is 0 and IsEOF is true.
void RecordSet::Close() {
    originals_.clear();
    cells_.clear();
    current_ = 0;
}

// Out of range gives an invalid QVariant.
QVariant RecordSet::cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= FieldCount())
        return {};
    return cells_[row * columns_.size() + column];
}

void RecordSet::setCell(int row, int column, const QVariant& value) {
    // Only the current row can be written back, so only it takes changes.
    if (row != current_ || IsEOF() || column < 0 || column >= FieldCount())
        return;
    QVariant& slot = cells_[row * columns_.size() + column];
    // Only the first change of a column is recorded, so discardChanges restores the value from
    // before any change.
    if (!originals_.contains(column))
        originals_.insert(column, slot);
    slot = value;
}

void RecordSet::discardChanges() {
    for (auto it = originals_.constBegin(); it != originals_.constEnd(); ++it)
        cells_[current_ * columns_.size() + it.key()] = it.value();
    originals_.clear();
}

// A table column named "ID" is preferred over any rowid alias; -1 means neither exists.
int RecordSet::keyColumn() const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].table.isEmpty() && columns_[i].name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].table.isEmpty() && (isRowidName(columns_[i].name) || isRowidName(columns_[i].originName)))
            return i;
    }
    return -1;
}

// Needs keyColumn() to be 0 or more, which Update checks first. An empty result means the column
// can be written.
QString RecordSet::cannotWriteReason(int column) const {
    const Column& keyInfo = columns_[keyColumn()];
    const Column& info = columns_[column];
    if (info.table.isEmpty())
        return QStringLiteral("The column \"%1\" is not a table column and cannot be updated.").arg(info.name);
    if (info.table != keyInfo.table || info.schema != keyInfo.schema)
        return QStringLiteral("The column \"%1\" belongs to another table than the record's ID and cannot be updated.")
            .arg(info.name);
    return {};
}

// Always returns false, so callers can return its result directly.
bool RecordSet::reportFailure(const QString& message) {
    if (const std::shared_ptr<Database*> owner = owner_.lock())
        (*owner)->setError(Database::MisuseError, message);
    return false;
}
